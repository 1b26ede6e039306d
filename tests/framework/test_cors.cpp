// Cross-origin handling: which configured origins are accepted, which request origins match, and the headers
// a real server sends for normal and preflight requests.
#include <atomic>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/event_server.hpp"
#include "framework/http_cors.hpp"
#include "test_client.hpp"

namespace kodrun::framework {
namespace {

using test_support::BackgroundServer;
using test_support::HttpCall;
using test_support::LoopbackConfig;
using test_support::SendHttp;
using ::testing::HasSubstr;

// Each candidate is placed second, behind a valid entry, so one bad entry must make the whole list
// fail; a check of the first entry alone would accept "panel.test" here. "*.panel.test" shows that
// an entry holding a star needs no scheme.
TEST(Cors, ConfiguredOriginsNeedAStarOrAnHttpScheme) {
    struct Case {
        std::string origin;
        bool accepted;
    };
    for (const auto& c : std::vector<Case>{{"*", true},
                                           {"http://panel.test", true},
                                           {"https://panel.test:8443", true},
                                           {"https://*.panel.test", true},
                                           {"*.panel.test", true},
                                           {"panel.test", false},
                                           {"ftp://panel.test", false},
                                           {"", false}}) {
        SCOPED_TRACE(c.origin);
        auto policy = CorsPolicy::New({"http://fine.test", c.origin});
        EXPECT_EQ(policy.has_value(), c.accepted);
        if (!c.accepted) {
            // The error must quote the offending entry, which tells it apart from the valid one
            // beside it. For the empty entry the text searched for is just two adjacent quotes.
            EXPECT_THAT(policy.error().text, HasSubstr("'" + c.origin + "'"));
        }
    }

    // The same refusal must reach the caller of EventServer::New as an error, rather than leave a
    // server running with the entry dropped.
    auto config = LoopbackConfig("cors-refused");
    config.AllowOrigins = {"panel.test"};
    auto server = EventServer::New(config);
    ASSERT_FALSE(server);
    EXPECT_THAT(server.error().text, HasSubstr("'panel.test'"));
}

TEST(Cors, RequestOriginsMatchEntriesAndPatterns) {
    struct Case {
        std::vector<std::string> allowed;
        std::string origin;
        bool allows;
    };
    for (const auto& c : std::vector<Case>{
             {{"*"}, "http://anything.test", true},
             {{"http://panel.test"}, "http://panel.test", true},
             {{"http://panel.test"}, "https://panel.test", false},
             {{"http://panel.test"}, "http://panel.test.evil", false},
             {{"https://*.panel.test"}, "https://a.b.panel.test", true},
             {{"https://*.panel.test"}, "https://panel.test", false},
             // One entry holding two origins is one text that no browser sends.
             {{"http://a.test,http://b.test"}, "http://a.test", false},
             {{"http://a.test,http://b.test"}, "http://a.test,http://b.test", true},
         }) {
        SCOPED_TRACE(c.origin);
        auto policy = CorsPolicy::New(c.allowed);
        ASSERT_TRUE(policy);
        EXPECT_EQ(policy->Allows(c.origin), c.allows);
    }
}

// Takes one server through the four situations a client can be in: an allowed origin, a preflight,
// a foreign origin, and no origin. The handlers set no cross-origin headers themselves, so those
// found in the answers come from the server.
TEST(Cors, ServerSendsTheHeadersForAllowedOriginsOnly) {
    auto config = LoopbackConfig("cors");
    config.AllowOrigins = {"http://panel.test"};
    auto server = EventServer::New(config);
    ASSERT_TRUE(server);
    server->GET("/v1/items", [](Context& ctx) { ctx.JSON(200, Res{{"items", Res::array()}}); });
    server->GET("/v1/failing", [](Context& ctx) { ctx.JSON(400, Res{{"error", "bad"}}); });
    BackgroundServer running(*server);
    ASSERT_TRUE(running.WaitServing());

    // A failed exchange is recorded with EXPECT, because ASSERT cannot be used in a lambda that
    // returns a value. The empty reply returned instead lets the checks that follow fail normally,
    // without reading the value of a failed result.
    auto call = [&](std::string method, std::string target, test_support::HeaderList headers) {
        auto reply = SendHttp("127.0.0.1", running.Port(),
                              HttpCall{std::move(method), std::move(target), headers, ""});
        EXPECT_TRUE(reply) << reply.error().text;
        return reply.value_or(test_support::HttpReply{});
    };

    // The 400 answer needs the headers as much as the 200 one: without them a browser would hide
    // the error body from the page.
    for (const std::string target : {"/v1/items", "/v1/failing"}) {
        SCOPED_TRACE(target);
        const auto allowed = call("GET", target, {{"Origin", "http://panel.test"}});
        EXPECT_EQ(allowed.Header("Access-Control-Allow-Origin"), "http://panel.test");
        EXPECT_EQ(allowed.Header("Access-Control-Allow-Credentials"), "true");
        // The answer names the asking origin, so a shared cache must keep answers apart by Origin.
        // A missing Vary becomes an empty text and fails the match.
        EXPECT_THAT(allowed.Header("Vary").value_or(""), HasSubstr("Origin"));
    }

    // Only GET is registered for this path, yet the preflight asks about POST. The 204 and the
    // method list therefore come from the cross-origin handling and say nothing about which routes
    // exist.
    const auto preflight = call("OPTIONS", "/v1/items",
                                {{"Origin", "http://panel.test"},
                                 {"Access-Control-Request-Method", "POST"},
                                 {"Access-Control-Request-Headers", "Content-Type"}});
    EXPECT_EQ(preflight.status, 204);
    EXPECT_EQ(preflight.Header("Access-Control-Allow-Origin"), "http://panel.test");
    EXPECT_EQ(preflight.Header("Access-Control-Allow-Methods"), "GET,POST,PUT,PATCH,DELETE,HEAD,OPTIONS");
    EXPECT_EQ(preflight.Header("Access-Control-Allow-Headers"),
              "Origin,Content-Length,Content-Type,Authorization");
    EXPECT_EQ(preflight.Header("Access-Control-Allow-Credentials"), "true");
    // In seconds: 43200 / 3600 = 12 hours for which a browser may reuse this preflight answer.
    EXPECT_EQ(preflight.Header("Access-Control-Max-Age"), "43200");

    // A foreign origin is refused outright with 403, although the handler for this path would
    // answer 200; it is not merely served without the headers.
    const auto foreign = call("GET", "/v1/items", {{"Origin", "http://elsewhere.test"}});
    EXPECT_EQ(foreign.status, 403);
    EXPECT_FALSE(foreign.Header("Access-Control-Allow-Origin"));

    // Without an Origin header the request is not treated as cross-origin: it is served as usual,
    // even though a list of allowed origins is set.
    const auto plain = call("GET", "/v1/items", {});
    EXPECT_EQ(plain.status, 200);
    EXPECT_FALSE(plain.Header("Access-Control-Allow-Origin"));
}

// "*" lets every page read the answers: then no page may send the user's credentials, and no origin is
// echoed (an echo with credentials would let any site act as the user).
TEST(Cors, AnyOriginIsAnsweredWithAStarAndNoCredentials) {
    for (const auto& allowed : std::vector<std::vector<std::string>>{{"*"}, {"http://panel.test", "*"}}) {
        SCOPED_TRACE(allowed.back());
        auto policy = CorsPolicy::New(allowed);
        ASSERT_TRUE(policy);
        for (const std::string origin : {"http://panel.test", "https://evil.test"}) {
            SCOPED_TRACE(origin);
            // The policy is asked directly, without a server. The same request object serves
            // twice: first as a plain GET, then turned into a preflight below, with its Origin
            // header kept.
            HttpRequest request;
            request.Method = "GET";
            request.Headers.Add("Origin", origin);
            auto simple = policy->Evaluate(request);
            EXPECT_EQ(simple.verdict, CorsPolicy::Verdict::Allowed);
            EXPECT_EQ(simple.headers.Get("Access-Control-Allow-Origin"), "*");
            EXPECT_FALSE(simple.headers.Has("Access-Control-Allow-Credentials"));
            // The answer is the same for every origin, so caches need not tell origins apart.
            EXPECT_FALSE(simple.headers.Has("Vary"));

            request.Method = "OPTIONS";
            request.Headers.Add("Access-Control-Request-Method", "POST");
            auto preflight = policy->Evaluate(request);
            EXPECT_EQ(preflight.verdict, CorsPolicy::Verdict::Preflight);
            EXPECT_EQ(preflight.headers.Get("Access-Control-Allow-Origin"), "*");
            EXPECT_FALSE(preflight.headers.Has("Access-Control-Allow-Credentials"));
            EXPECT_THAT(preflight.headers.Get("Vary").value_or(""), ::testing::Not(HasSubstr("Origin,")));
        }
    }
}

// A browser sends a POST without asking first when its body is a form or plain text; only JSON needs the
// preflight that the allowed origins decide. So a page's POST (it carries an Origin) that is not JSON never
// reaches a handler, whatever the origin and whether cross-origin handling is on at all.
TEST(Cors, PostsFromPagesThatAreNotJsonAreRefusedWith415) {
    struct Case {
        std::optional<std::string> origin;
        std::optional<std::string> content_type;
        int status;
    };
    // Only the media type before the semicolon counts, in any letter case and with spaces around
    // it allowed. So "text/plain; charset=application/json" is refused though it contains the
    // right words, and "application/jsonp" is refused though it begins with them.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, 200},
        {std::nullopt, "text/plain", 200},  // no page: a script or a tool
        {"http://panel.test", "application/json", 200},
        {"http://panel.test", "Application/JSON ; charset=utf-8", 200},
        {"http://panel.test", std::nullopt, 415},
        {"http://panel.test", "text/plain", 415},
        {"http://panel.test", "text/plain; charset=application/json", 415},
        {"http://panel.test", "application/x-www-form-urlencoded", 415},
        {"http://panel.test", "multipart/form-data; boundary=x", 415},
        {"http://panel.test", "application/jsonp", 415},
        {"https://evil.test", "text/plain", 415},
        {"null", "text/plain", 415},  // a sandboxed page or a file
    };
    for (const auto& allowed : std::vector<std::vector<std::string>>{{"*"}, {}}) {
        SCOPED_TRACE(allowed.empty() ? "cross-origin handling off" : "allow-origins *");
        auto config = LoopbackConfig("cors-page-posts");
        config.AllowOrigins = allowed;
        auto server = EventServer::New(config);
        ASSERT_TRUE(server);
        // Atomic, as the handler runs on the server's side while the test reads the count.
        // Declared before `running`, so it is destroyed after it and the handler's reference stays
        // valid while the server serves.
        std::atomic<int> handled{0};
        server->POST("/v1/run", [&handled](Context& ctx) {
            ++handled;
            ctx.JSON(200, Res{{"ran", true}});
        });
        BackgroundServer running(*server);
        ASSERT_TRUE(running.WaitServing());
        // A running total over all cases of one round: the first four are served, so it climbs to
        // 4 and must stay there through the eight refusals.
        int expected_handled = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.origin.value_or("no origin") + " / " + c.content_type.value_or("no type"));
            test_support::HeaderList headers;
            // An empty optional leaves the header out altogether, which is a different case from
            // sending it with an empty value.
            if (c.origin) headers.emplace_back("Origin", *c.origin);
            if (c.content_type) headers.emplace_back("Content-Type", *c.content_type);
            auto reply = SendHttp("127.0.0.1", running.Port(), HttpCall{"POST", "/v1/run", headers, "{}"});
            ASSERT_TRUE(reply) << reply.error().text;
            EXPECT_EQ(reply->status, c.status);
            if (c.status == 200) ++expected_handled;
            if (c.status == 415) {
                EXPECT_EQ(nlohmann::json::parse(reply->body)["error"],
                          "a POST from a web page must send its body as application/json");
            }
            // Checked after refusals too: a handler that ran before the 415 was sent would push
            // the count past the expected total.
            EXPECT_EQ(handled.load(), expected_handled);
        }
    }
}

// With handling off, an Origin header changes nothing for a GET. The OPTIONS request carries all
// that makes a preflight, but is routed like any other request and ends in 404, since only GET is
// registered for the path.
TEST(Cors, WithoutAllowedOriginsNoHeadersAreSent) {
    auto server = EventServer::New(LoopbackConfig("cors-off"));
    ASSERT_TRUE(server);
    server->GET("/v1/items", [](Context& ctx) { ctx.JSON(200, Res::object()); });
    BackgroundServer running(*server);
    ASSERT_TRUE(running.WaitServing());

    for (const std::string method : {"GET", "OPTIONS"}) {
        SCOPED_TRACE(method);
        auto reply =
            SendHttp("127.0.0.1", running.Port(),
                     HttpCall{method,
                              "/v1/items",
                              {{"Origin", "http://panel.test"}, {"Access-Control-Request-Method", "GET"}},
                              ""});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, method == "GET" ? 200 : 404);
        // Goes through every header name instead of asking for known ones, so that no header of
        // this family can slip by.
        for (const auto& [name, value] : reply->headers)
            EXPECT_THAT(name, ::testing::Not(HasSubstr("Access-Control")));
    }
}

}  // namespace
}  // namespace kodrun::framework
