// Cross-origin handling: which configured origins are accepted, which request origins match, and the headers
// a real server sends for normal and preflight requests.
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

// Tests cross-origin handling at two levels: CorsPolicy directly, for which entries it accepts and
// which origins they match, and a running server, for the headers that reach a client. A policy is
// built from the whole list of configured origins and either exists or carries an error, and
// EventServer::New passes that refusal on. The server tests register ordinary routes, start the
// server in the background and send requests with and without an Origin header.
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
        // The valid entry in front shows that one bad entry is enough to refuse the whole list,
        // wherever the good ones stand.
        auto policy = CorsPolicy::New({"http://fine.test", c.origin});
        EXPECT_EQ(policy.has_value(), c.accepted);
        if (!c.accepted) {
            // The error has to quote the refused entry; for the empty one that means a bare pair
            // of quotes.
            EXPECT_THAT(policy.error().text, HasSubstr("'" + c.origin + "'"));
        }
    }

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

TEST(Cors, ServerSendsTheHeadersForAllowedOriginsOnly) {
    auto config = LoopbackConfig("cors");
    config.AllowOrigins = {"http://panel.test"};
    auto server = EventServer::New(config);
    ASSERT_TRUE(server);
    server->GET("/v1/items", [](Context& ctx) { ctx.JSON(200, Res{{"items", Res::array()}}); });
    server->GET("/v1/failing", [](Context& ctx) { ctx.JSON(400, Res{{"error", "bad"}}); });
    BackgroundServer running(*server);
    ASSERT_TRUE(running.WaitServing());

    // A lambda that returns a value cannot use ASSERT, so a failed exchange is recorded and an
    // empty reply is returned, which the callers' header checks then reject.
    auto call = [&](std::string method, std::string target, test_support::HeaderList headers) {
        auto reply = SendHttp("127.0.0.1", running.Port(),
                              HttpCall{std::move(method), std::move(target), headers, ""});
        EXPECT_TRUE(reply) << reply.error().text;
        return reply.value_or(test_support::HttpReply{});
    };

    // An error answer needs the headers as much as a good one, since a browser otherwise hides the
    // body from the calling script.
    for (const std::string target : {"/v1/items", "/v1/failing"}) {
        SCOPED_TRACE(target);
        const auto allowed = call("GET", target, {{"Origin", "http://panel.test"}});
        // The server must name the origin itself: browsers refuse a star when credentials are
        // allowed. Vary then tells caches that the answer depends on the Origin header.
        EXPECT_EQ(allowed.Header("Access-Control-Allow-Origin"), "http://panel.test");
        EXPECT_EQ(allowed.Header("Access-Control-Allow-Credentials"), "true");
        EXPECT_THAT(allowed.Header("Vary").value_or(""), HasSubstr("Origin"));
    }

    // Neither OPTIONS nor POST is registered for this path, so the 204 comes from the cross-origin
    // handling and not from a route.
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
    // The value is in seconds: 43200 / 3600 = 12 hours during which a browser may reuse this
    // preflight answer.
    EXPECT_EQ(preflight.Header("Access-Control-Max-Age"), "43200");

    // A foreign origin is refused with 403 although the route exists and would answer 200.
    const auto foreign = call("GET", "/v1/items", {{"Origin", "http://elsewhere.test"}});
    EXPECT_EQ(foreign.status, 403);
    EXPECT_FALSE(foreign.Header("Access-Control-Allow-Origin"));

    // A request without an Origin header is not a cross-origin call, so it is served as usual and
    // gets no such header.
    const auto plain = call("GET", "/v1/items", {});
    EXPECT_EQ(plain.status, 200);
    EXPECT_FALSE(plain.Header("Access-Control-Allow-Origin"));
}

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
        // With no origins configured a preflight is an ordinary OPTIONS request, and as no route
        // takes that method it ends in 404. The GET is served despite its foreign Origin.
        EXPECT_EQ(reply->status, method == "GET" ? 200 : 404);
        for (const auto& [name, value] : reply->headers)
            EXPECT_THAT(name, ::testing::Not(HasSubstr("Access-Control")));
    }
}

}  // namespace
}  // namespace kodrun::framework
