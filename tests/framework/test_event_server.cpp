// The event server over loopback: routes, groups and middleware, the per-request store, panic recovery,
// answers from other threads, and Listen from binding to shutdown.
#include <algorithm>
#include <any>
#include <csignal>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <nlohmann/json.hpp>

#include "fake_http_server.hpp"
#include "framework/event_emitter.hpp"
#include "framework/event_server.hpp"
#include "framework/path_pattern.hpp"
#include "test_client.hpp"

namespace kodrun::framework {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;
using test_support::BackgroundServer;
using test_support::Gate;
using test_support::HttpGet;
using test_support::LoopbackConfig;
using test_support::SendHttp;
using ::testing::HasSubstr;

// Takes the configuration by value. A test that passes a named one keeps its copy and can still
// read LogPath from it later.
EventServer NewServer(Config config) {
    auto server = EventServer::New(std::move(config));
    EXPECT_TRUE(server) << (server ? "" : server.error().text);
    return std::move(*server);
}

// Middleware that appends its name to the request's "trace" list.
HandlerFunc Mark(std::string name) {
    return [name](Context& ctx) {
        // Takes a copy of the list, extends it and stores it back. The first middleware of a
        // request finds nothing and starts from an empty list.
        auto trace = ctx.GetAs<std::vector<std::string>>("trace").value_or(std::vector<std::string>{});
        trace.push_back(name);
        ctx.Set("trace", trace);
    };
}

// Last handler of the traced routes. It sends back which middleware ran and in what order; "param"
// is empty on routes without :platform, and "trace" is empty if no middleware marked the request.
void AnswerTrace(Context& ctx) {
    ctx.JSON(200,
             Res{{"trace", ctx.GetAs<std::vector<std::string>>("trace").value_or(std::vector<std::string>{})},
                 {"param", ctx.Param("platform")},
                 {"method", ctx.Method()}});
}

// Collects the values published on one bus topic.
class TopicRecorder {
  public:
    // Shares ownership of the bus, so the bus is still there when the destructor unsubscribes. It
    // must be created before the event of interest, as earlier values are not delivered later.
    TopicRecorder(const std::shared_ptr<EventEmitter>& bus, const std::string& topic) : bus_(bus) {
        stop_ = bus->Subscribe(topic, [this](const std::any& value) {
            std::lock_guard lock(mutex_);
            values_.push_back(value);
            arrived_.notify_all();
        });
    }
    ~TopicRecorder() { bus_->Unsubscribe(stop_); }

    // The first value within 10 s.
    std::optional<std::any> First() {
        std::unique_lock lock(mutex_);
        // Looks at the list before waiting, so a value published before this call is returned at
        // once.
        if (!arrived_.wait_for(lock, 10s, [&] { return !values_.empty(); })) return std::nullopt;
        return values_.front();
    }

  private:
    std::shared_ptr<EventEmitter> bus_;
    StopSignal stop_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::any> values_;
};

// A group takes over its parent's middleware when it is created, and a route takes over its
// group's when it is registered. Later Use calls change neither. The order of the registrations
// below is therefore part of the test.
TEST(EventServerRoutes, GroupsMiddlewareOrderAndParameters) {
    auto server = NewServer(LoopbackConfig("routes"));
    server.Use(Mark("root-a"));
    server.GET("/before", AnswerTrace);
    // Made while only root-a is in place, so root-b never appears under /v1. The missing slash is
    // added: the group reports "/v1".
    auto v1 = server.Group("v1", Mark("v1"));
    server.Use(Mark("root-b"));  // reaches what is created from now on only
    v1.GET("/platforms/:platform/types", Mark("route"), AnswerTrace);
    // Too late for the /types route above, but in time for /after and for the inner group made
    // from v1 below.
    v1.Use(Mark("v1-late"));
    v1.POST("/after", AnswerTrace);
    // "/inner/" and "/deep" are joined with a single slash, giving /v1/inner/deep.
    v1.Group("/inner/").GET("/deep", AnswerTrace);
    // Created after root-b was added, so its trace is root-a, root-b. Any is tried with DELETE and
    // PUT.
    server.Group("/late").Any("/any", AnswerTrace);
    // The first handler aborts, so the second must not run. The exact body compared at the end
    // would differ if AnswerTrace had added its own.
    server.GET(
        "/guarded",
        [](Context& ctx) {
            ctx.AbortWithStatusJSON(401, Res{{"error", "no"}});
        },
        AnswerTrace);
    EXPECT_EQ(v1.RouterGroup(), "/v1");
    EXPECT_EQ(server.RouterGroup(), "/");

    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());

    struct Case {
        std::string method;
        std::string target;
        int status;
        std::vector<std::string> trace;
        std::string param;
    };
    // The parameter arrives decoded: My%20PLC becomes "My PLC". A path known only for another
    // method, GET on /v1/after, gives 404 just like an unknown path.
    const std::vector<Case> cases = {
        {"GET", "/before", 200, {"root-a"}, ""},
        {"GET", "/v1/platforms/CODESYS/types", 200, {"root-a", "v1", "route"}, "CODESYS"},
        {"GET", "/v1/platforms/My%20PLC/types", 200, {"root-a", "v1", "route"}, "My PLC"},
        {"POST", "/v1/after", 200, {"root-a", "v1", "v1-late"}, ""},
        {"GET", "/v1/inner/deep", 200, {"root-a", "v1", "v1-late"}, ""},
        {"DELETE", "/late/any", 200, {"root-a", "root-b"}, ""},
        {"PUT", "/late/any", 200, {"root-a", "root-b"}, ""},
        {"GET", "/v1/after", 404, {}, ""},
        {"GET", "/nowhere", 404, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        test_support::HttpCall call;
        call.method = c.method;
        call.target = c.target;
        auto reply = SendHttp("127.0.0.1", running.Port(), call);
        ASSERT_TRUE(reply) << reply.error().text;
        EXPECT_EQ(reply->status, c.status);
        // The refused requests have no trace to compare; their status is all that counts.
        if (c.status != 200) continue;
        const auto body = json::parse(reply->body);
        EXPECT_EQ(body["trace"], json(c.trace));
        EXPECT_EQ(body["param"], c.param);
        EXPECT_EQ(body["method"], c.method);
    }

    auto guarded = HttpGet("127.0.0.1", running.Port(), "/guarded");
    ASSERT_TRUE(guarded);
    EXPECT_EQ(guarded->status, 401);
    EXPECT_EQ(guarded->body, R"({"error":"no"})");
}

TEST(PathPattern, MatchesSegmentBySegment) {
    const PathPattern pattern("/v1/platforms/:platform/types");
    struct Case {
        std::string path;
        std::optional<std::string> platform;
    };
    const Case cases[] = {
        {"/v1/platforms/CODESYS/types", "CODESYS"},
        {"/V1/Platforms/x/TYPES", "x"},
        {"/v1/platforms/x/types/", "x"},
        {"/v1/platforms//types", std::nullopt},
        {"/v1/platforms/x/types//", std::nullopt},
        {"/v1/platforms/x/y/types", std::nullopt},
        {"/v1/platforms/x", std::nullopt},
        {"v1/platforms/x/types", std::nullopt},
        {"/" + std::string(100000, 'a'), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto params = pattern.Match(c.path);
        ASSERT_EQ(params.has_value(), c.platform.has_value()) << c.path.substr(0, 40);
        if (params) {
            EXPECT_EQ(params->at("platform"), *c.platform);
        }
    }
    EXPECT_TRUE(PathPattern("/").Match("/"));
    EXPECT_FALSE(PathPattern("/").Match("/x"));
    EXPECT_FALSE(PathPattern("/").Match("//"));
}

// A request target far longer than any route is refused with 414, matched or not, and the server goes on.
TEST(EventServerRoutes, OverlongTargetsAreRefusedBeforeRouting) {
    auto server = NewServer(LoopbackConfig("long-target"));
    server.GET("/v1/platforms/:platform/types", AnswerTrace);
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());
    // One target fits a route, one is nothing but slashes, and one is long only in its query, so
    // the query counts towards the limit too.
    for (const std::string& target : {"/v1/platforms/" + std::string(60000, 'x') + "/types",
                                      "/" + std::string(60000, '/'), "/nowhere?" + std::string(60000, 'q')}) {
        auto reply = HttpGet("127.0.0.1", running.Port(), target);
        ASSERT_TRUE(reply) << reply.error().text;
        EXPECT_EQ(reply->status, 414);
    }
    // 1 + 4000 + 3000 = 7001 characters are still within the limit. The target reaches the
    // routing, finds nothing and gets 404, not 414.
    auto deep = HttpGet("127.0.0.1", running.Port(), "/" + std::string(4000, 'a') + std::string(3000, '/'));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->status, 404);
    auto normal = HttpGet("127.0.0.1", running.Port(), "/v1/platforms/CODESYS/types");
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->status, 200);
}

// Handlers see the peer as "host:port" and the decoded query; a request without a query has none.
TEST(EventServerRoutes, RequestsCarryThePeerAndTheirQuery) {
    auto server = NewServer(LoopbackConfig("peer-and-query"));
    server.GET("/peer", [](Context& ctx) {
        ctx.JSON(200, Res{{"peer", ctx.Request().RemoteAddress},
                          {"a", ctx.Query("a")},
                          {"queries", ctx.Request().Query.size()}});
    });
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());
    auto with_query = HttpGet("127.0.0.1", running.Port(), "/peer?a=x%20y&b=2");
    ASSERT_TRUE(with_query) << with_query.error().text;
    const auto answer = nlohmann::json::parse(with_query->body);
    // The client's address and port (a plain check: GoogleTest's Windows regexes know no brackets).
    const std::string peer = answer["peer"].get<std::string>();
    const std::string port = peer.substr(std::min(peer.size(), std::string("127.0.0.1:").size()));
    EXPECT_TRUE(peer.starts_with("127.0.0.1:") && !port.empty() && port[0] != '0' &&
                port.find_first_not_of("0123456789") == std::string::npos)
        << peer;
    EXPECT_EQ(answer["a"], "x y");
    EXPECT_EQ(answer["queries"], 2);
    auto without = HttpGet("127.0.0.1", running.Port(), "/peer");
    ASSERT_TRUE(without) << without.error().text;
    EXPECT_EQ(nlohmann::json::parse(without->body)["queries"], 0);
}

// Runs out of file descriptors while a client connects, then frees them: the server must accept again.
TEST(EventServerRoutes, AcceptingGoesOnAfterTheProcessRanOutOfFileDescriptors) {
#if defined(KODRUNX_SANITIZE_ADDRESS) || defined(KODRUNX_SANITIZE_THREAD)
    GTEST_SKIP() << "the sanitizer runtime needs file descriptors of its own while the test holds them all";
#elif defined(_WIN32)
    GTEST_SKIP() << "sockets are kernel handles on Windows: no descriptor limit to run out of";
#else
    auto server = NewServer(LoopbackConfig("emfile"));
    server.GET("/ping", [](Context& ctx) { ctx.JSON(200, Res{{"ok", true}}); });
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());

    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    asio::io_context io;
    asio::ip::tcp::socket starved(io);
    starved.open(asio::ip::tcp::v4());
    std::vector<int> fillers;
    {
        rlimit low = original;
        low.rlim_cur = std::min<rlim_t>(original.rlim_cur, 4096);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        // Every descriptor taken: the server has none left for the connection's socket.
        for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
        std::error_code error;
        starved.connect({asio::ip::make_address("127.0.0.1"), running.Port()}, error);
        std::this_thread::sleep_for(300ms);  // lets the server's accept run into the limit
        for (int fd : fillers) close(fd);
        setrlimit(RLIMIT_NOFILE, &original);
        ASSERT_FALSE(error) << error.message();
        starved.close();
    }
    auto reply = HttpGet("127.0.0.1", running.Port(), "/ping");
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->status, 200);
#endif
}

TEST(EventServerRoutes, BodiesOverTheLimitAreAnswered413) {
    Config config = LoopbackConfig("body-limit");
    // The limit itself is still allowed: 1024 bytes pass, 1025 are refused. The expected error
    // text contains the number, so it changes along with this value.
    config.MaxBodyBytes = 1024;
    auto server = NewServer(std::move(config));
    server.POST("/echo", [](Context& ctx) { ctx.JSON(200, Res{{"size", ctx.Request().Body.size()}}); });
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());

    struct Case {
        std::string body;
        bool chunked;
        int status;
    };
    // Chunk sizes are hexadecimal: "800" announces 2048 bytes, twice the limit, and "4" announces
    // four.
    const Case cases[] = {
        {std::string(1024, 'x'), false, 200},
        {std::string(1025, 'x'), false, 413},
        {"4\r\nxxxx\r\n", true, 200},
        {"800\r\n" + std::string(2048, 'x') + "\r\n", true, 413},
    };
    for (const Case& c : cases) {
        test_support::HttpCall call;
        call.method = "POST";
        call.target = "/echo";
        if (c.chunked) {
            // A chunked request names no total length in its headers, so the excess shows only
            // from the chunks themselves.
            call.headers.emplace_back("Transfer-Encoding", "chunked");
            // The chunk of size 0 ends the body. It is added here so that the cases list only
            // their data chunks.
            call.body = c.body + "0\r\n\r\n";
        } else {
            call.body = c.body;
        }
        auto reply = SendHttp("127.0.0.1", running.Port(), call);
        ASSERT_TRUE(reply) << reply.error().text;
        EXPECT_EQ(reply->status, c.status) << c.body.size();
        if (c.status == 413) {
            EXPECT_EQ(reply->body, R"({"error":"request body over the limit of 1024 bytes"})");
        }
    }
}

TEST(EventServerRoutes, AnswersAreJsonObjectsWithAscendingKeys) {
    auto server = NewServer(LoopbackConfig("json"));
    server.GET("/res", [](Context& ctx) {
        // Written in descending order on both levels. The answer must have alpha before zeta and,
        // inside it, a before b.
        ctx.JSON(200, Res{{"zeta", 1}, {"alpha", {{"b", 2}, {"a", 1}}}});
    });
    server.POST("/echo", [](Context& ctx) {
        // Bad JSON comes back as an error value and not as an exception, so the handler can choose
        // status 400 itself.
        auto body = ctx.BindJSON();
        if (!body) {
            ctx.JSON(400, Res{{"error", body.error().text}});
            // Without this return, a second answer would follow and *body would be read although
            // it holds no value.
            return;
        }
        ctx.JSON(200, Res{{"got", *body}, {"query", ctx.Query("q")}});
    });
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());

    auto res = HttpGet("127.0.0.1", running.Port(), "/res");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"alpha":{"a":1,"b":2},"zeta":1})");
    EXPECT_THAT(res->Header("Content-Type").value_or(""), HasSubstr("application/json"));

    // The query value must come back decoded, "a b" for a%20b, and the echoed object with its keys
    // sorted, x before y.
    test_support::HttpCall call{"POST", "/echo?q=a%20b", {}, R"({"y":1,"x":[true]})"};
    auto echo = SendHttp("127.0.0.1", running.Port(), call);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->body, R"({"got":{"x":[true],"y":1},"query":"a b"})");

    call.body = "{not json";
    auto bad = SendHttp("127.0.0.1", running.Port(), call);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_THAT(json::parse(bad->body)["error"].get<std::string>(), HasSubstr("parse error"));
}

TEST(EventServerRoutes, StoreIsPerRequestAndFailuresBecome500) {
    auto server = NewServer(LoopbackConfig("store"));
    // Middleware given to Group runs before each route of that group, so MustGetAs finds the value
    // there, but not in /missing outside it.
    auto with_value = server.Group("/with", [](Context& ctx) { ctx.Set("kodrun", 42); });
    with_value.GET("/value", [](Context& ctx) {
        // False if a "seen" from an earlier request were still stored. That is why the route is
        // called twice below and must report fresh both times.
        const bool fresh = !ctx.Get("seen").has_value();
        ctx.Set("seen", true);
        ctx.JSON(200, Res{{"value", ctx.MustGetAs<int>("kodrun")}, {"fresh", fresh}});
    });
    // Nothing sets "kodrun" on this route, so MustGetAs fails and the handler never reaches its
    // answer.
    server.GET("/missing", [](Context& ctx) { ctx.JSON(200, Res{{"value", ctx.MustGetAs<int>("kodrun")}}); });
    server.GET("/throws", [](Context&) { throw std::runtime_error("handler broke"); });
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());

    for (int round = 0; round < 2; ++round) {
        auto reply = HttpGet("127.0.0.1", running.Port(), "/with/value");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, R"({"fresh":true,"value":42})");
    }

    ::testing::internal::CaptureStderr();
    // The reason for each 500 is expected on stderr, which is captured around just these two
    // requests.
    auto missing = HttpGet("127.0.0.1", running.Port(), "/missing");
    auto throws = HttpGet("127.0.0.1", running.Port(), "/throws");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(missing && throws);
    EXPECT_EQ(missing->status, 500);
    EXPECT_EQ(throws->status, 500);
    EXPECT_THAT(errors, HasSubstr("Key \"kodrun\" does not exist"));
    EXPECT_THAT(errors, HasSubstr("handler broke"));

    // The server must still serve normally after both failures.
    auto after = HttpGet("127.0.0.1", running.Port(), "/with/value");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

TEST(EventServerRoutes, DetachedContextAnswersLaterWithoutHoldingTheWorker) {
    Gate entered;
    Gate release;
    // Declared before the server so that it outlives it. The destructor of a jthread joins, so the
    // thread has ended before the gates it uses are gone.
    std::jthread job;
    auto config = LoopbackConfig("detached");
    // With a single worker, /quick could not be answered if /slow kept hold of it.
    config.WorkerThreads = 1;
    auto server = NewServer(config);
    server.GET("/slow", [&](Context& ctx) {
        // The thread gets its own copy of the context, through which the request can be answered
        // after the handler has returned. The lambda is mutable because a captured copy would
        // otherwise be const.
        job = std::jthread([ctx, &release]() mutable {
            release.Wait();
            ctx.JSON(200, Res{{"done", true}});
        });
        entered.Open();
    });
    server.GET("/quick", [](Context& ctx) { ctx.JSON(200, Res{{"quick", true}}); });
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());

    // Runs on its own thread, as HttpGet returns only with the answer and that needs the gate
    // opened below.
    auto slow = std::async(std::launch::async, [&] { return HttpGet("127.0.0.1", running.Port(), "/slow"); });
    ASSERT_TRUE(entered.Wait());
    // The only worker is free again although /slow has no answer yet.
    auto quick = HttpGet("127.0.0.1", running.Port(), "/quick");
    ASSERT_TRUE(quick) << quick.error().text;
    EXPECT_EQ(quick->body, R"({"quick":true})");

    release.Open();
    auto slow_reply = slow.get();
    ASSERT_TRUE(slow_reply) << slow_reply.error().text;
    EXPECT_EQ(slow_reply->body, R"({"done":true})");
}

// Quick routes run on the network thread: they answer, with their group's middleware and panic recovery,
// while the only worker is held.
TEST(EventServerRoutes, QuickRoutesAnswerWhileEveryWorkerIsBusy) {
    Gate entered;
    Gate release;
    auto config = LoopbackConfig("quick");
    // One worker is enough to hold: /hold then occupies the entire pool.
    config.WorkerThreads = 1;
    auto server = NewServer(config);
    server.GET("/hold", [&](Context& ctx) {
        entered.Open();
        release.Wait(30s);  // longer than the quick request's limit, so that a pooled one would time out
        ctx.JSON(200, Res{{"held", true}});
    });
    auto v1 = server.Group("v1", Mark("v1"));
    v1.QuickGET("/platforms/:platform/types", Mark("route"), AnswerTrace);
    v1.QuickGET("/throws", [](Context&) { throw std::runtime_error("quick handler broke"); });
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());

    auto held = std::async(std::launch::async, [&] { return HttpGet("127.0.0.1", running.Port(), "/hold"); });
    ASSERT_TRUE(entered.Wait());
    // Sent while /hold still blocks the worker, so only a route that does not need the pool can
    // answer.
    auto quick = HttpGet("127.0.0.1", running.Port(), "/v1/platforms/My%20PLC/types");
    ::testing::internal::CaptureStderr();
    // The exception is thrown on the network thread. It must become a 500 there as well and not
    // end the thread that serves the connections.
    auto throws = HttpGet("127.0.0.1", running.Port(), "/v1/throws");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Opened before the assertions. If one of them returned early, the destructor of `held` would
    // otherwise wait for an answer that the closed gate keeps back.
    release.Open();

    ASSERT_TRUE(quick) << quick.error().text;
    EXPECT_EQ(quick->status, 200);
    EXPECT_EQ(quick->body, R"({"method":"GET","param":"My PLC","trace":["v1","route"]})");
    ASSERT_TRUE(throws) << throws.error().text;
    EXPECT_EQ(throws->status, 500);
    EXPECT_THAT(errors, HasSubstr("quick handler broke"));
    auto held_reply = held.get();
    ASSERT_TRUE(held_reply) << held_reply.error().text;
    EXPECT_EQ(held_reply->body, R"({"held":true})");
}

TEST(EventServerListen, OriginCarriesTheChosenPortAndIsPublished) {
    struct Case {
        std::string url;
        std::vector<std::string> hosts;  // the all-interfaces form depends on IPv6 being available
    };
    // Port 0 lets the system choose. The address without a host stands for all interfaces, and its
    // origin is written with [::] or 0.0.0.0.
    for (const Case& c : {Case{"127.0.0.1:0", {"127.0.0.1"}}, Case{":0", {"[::]", "0.0.0.0"}}}) {
        SCOPED_TRACE(c.url);
        auto config = LoopbackConfig("origin");
        config.URL = c.url;
        auto server = NewServer(config);
        server.GET("/ping", [](Context& ctx) { ctx.String(200, "pong"); });
        // The recorder and the OnBound callback are set up before the server starts, as both
        // events come only once, while Listen is starting.
        TopicRecorder listen(server.Bus(), "listen");
        std::string bound_origin;
        uint16_t bound_port = 0;
        server.OnBound([&](const std::string& origin, uint16_t port) {
            bound_origin = origin;
            bound_port = port;
        });
        BackgroundServer running(server);
        ASSERT_TRUE(running.WaitServing());

        const uint16_t port = running.Port();
        // The origin must carry the port really chosen, not the 0 from the configuration.
        ASSERT_NE(port, 0);
        const std::string origin = server.Origin();
        bool matches = false;
        // One matching host is enough, so the results are combined with "or" over the allowed
        // spellings.
        for (const auto& host : c.hosts) matches |= origin == "http://" + host + ":" + std::to_string(port);
        EXPECT_TRUE(matches) << origin;
        // Serving begins after the bound address was handed on.
        EXPECT_EQ(bound_origin, origin);
        EXPECT_EQ(bound_port, port);
        auto published = listen.First();
        ASSERT_TRUE(published);
        EXPECT_EQ(std::any_cast<std::string>(*published), origin);

        auto reply = HttpGet("127.0.0.1", port, "/ping");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, "pong");
        EXPECT_TRUE(running.Stop());
    }
}

TEST(EventServerListen, RegistersAtDiscoveryWithTheBoundOrigin) {
    test_support::FakeHttpServer discovery([](const test_support::FakeRequest& request) {
        if (request.target == "/login") return test_support::FakeResponse{200, R"({"token":"t0k"})"};
        return test_support::FakeResponse{201, "{}"};
    });
    auto config = LoopbackConfig("discovery");
    // The url is left empty here. The server has to put in its own origin, which is known only
    // after binding.
    config.Service = DiscoveryBucket{"KodrunX", "", std::nullopt, "standard", {}, "service"};
    config.Discovery = Discovery{discovery.BaseUrl(), "service", "secret"};
    auto server = NewServer(config);
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());

    // That the server is serving does not say that it has registered yet, so the login and the
    // registration are awaited separately.
    ASSERT_TRUE(discovery.WaitForRequests(2, 10s));
    // Request 0 is the login; the bucket comes second.
    const auto registration = discovery.Requests().at(1);
    EXPECT_EQ(registration.target, "/discovery");
    const auto bucket = json::parse(registration.body);
    EXPECT_EQ(bucket["url"], server.Origin());
    EXPECT_EQ(bucket["slug"], "KodrunX");
}

TEST(EventServerListen, AddressInUseIsLoggedPublishedAndReturned) {
    asio::io_context io;
    // Binds to a free port and listens on it until the end of the test, so the server cannot get
    // the same address.
    asio::ip::tcp::acceptor occupied(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const auto port = occupied.local_endpoint().port();

    auto config = LoopbackConfig("in-use");
    config.URL = "127.0.0.1:" + std::to_string(port);
    const auto log_path = config.LogPath;
    auto server = NewServer(config);
    // Subscribed before Listen, which publishes the error before it returns or soon after; First
    // covers both.
    TopicRecorder errors(server.Bus(), "error");

    // Returns by itself: nothing is served, so there is nothing to wait for.
    const auto result = server.Listen();
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error().text, HasSubstr(config.URL));
    auto published = errors.First();
    ASSERT_TRUE(published);
    // The bus, the caller and the log must all tell of the same failure: the published error
    // equals the returned one.
    EXPECT_EQ(std::any_cast<Error>(*published), result.error());
    EXPECT_THAT(test_support::ReadLogFile(log_path), HasSubstr("cannot listen on"));
    // The wait can be short, because Listen has already ended without serving.
    EXPECT_FALSE(server.WaitServing(1ms));
    EXPECT_FALSE(server.Listen()) << "a server is started once";
}

TEST(EventServerListen, RefusesWhatItCannotServe) {
    auto tls = LoopbackConfig("tls");
    tls.Cert = "cert.pem";
    tls.Key = "key.pem";
    EXPECT_FALSE(EventServer::New(tls));

    for (const std::string url :
         {"127.0.0.1", "127.0.0.1:http", "::1:80", "127.0.0.1:70000", "no-such-host.invalid:0"}) {
        SCOPED_TRACE(url);
        auto config = LoopbackConfig("bad-url");
        config.URL = url;
        auto server = NewServer(config);
        EXPECT_FALSE(server.Listen());
    }
}

#ifdef _WIN32
std::optional<std::string> RaiseConsoleEvent(DWORD event) {
    if (GenerateConsoleCtrlEvent(event, 0)) return std::nullopt;
    return "no console event can be raised here (error " + std::to_string(GetLastError()) +
           "): the system has no console or does not implement the events";
}
#endif

// The interrupts this system has, each raised in this process; an error names why one cannot be.
#ifdef _WIN32
// Ctrl+C and Ctrl+Break reach every process of the console, this one too.
const std::pair<const char*, std::function<std::optional<std::string>()>> kInterrupts[] = {
    {"Ctrl+C", [] { return RaiseConsoleEvent(CTRL_C_EVENT); }},
    {"Ctrl+Break", [] { return RaiseConsoleEvent(CTRL_BREAK_EVENT); }},
};
#else
const std::pair<const char*, std::function<std::optional<std::string>()>> kInterrupts[] = {
    {"SIGINT",
     [] { return kill(getpid(), SIGINT) == 0 ? std::nullopt : std::optional<std::string>("kill"); }},
    {"SIGTERM",
     [] { return kill(getpid(), SIGTERM) == 0 ? std::nullopt : std::optional<std::string>("kill"); }},
};
#endif

TEST(EventServerListen, InterruptSignalShutsDownGracefully) {
    for (const auto& [name, raise] : kInterrupts) {
        SCOPED_TRACE(name);
        auto config = LoopbackConfig("signal");
        const auto log_path = config.LogPath;
        auto server = NewServer(config);
        auto listened = std::async(std::launch::async, [&] { return server.Listen(); });
        ASSERT_TRUE(server.WaitServing(10s));
        if (auto refused = raise()) {
            server.Shutdown();
            listened.wait();
            GTEST_SKIP() << *refused;
        }
        ASSERT_EQ(listened.wait_for(10s), std::future_status::ready);
        EXPECT_TRUE(listened.get());
        EXPECT_THAT(test_support::ReadLogFile(log_path), HasSubstr("server shutdown successfull."));
    }
}

TEST(EventServerListen, ShutdownLetsRunningRequestsFinishWithinTheLimit) {
    Gate entered;
    Gate release;
    auto config = LoopbackConfig("graceful");
    // Far longer than the request needs after the gate opens, so the limit plays no part here.
    config.ShutdownTimeout = 10s;
    auto server = NewServer(config);
    server.GET("/work", [&](Context& ctx) {
        entered.Open();
        release.Wait();
        ctx.JSON(200, Res{{"finished", true}});
    });
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());

    auto reply =
        std::async(std::launch::async, [&] { return HttpGet("127.0.0.1", running.Port(), "/work"); });
    // The handler must be running before Shutdown is called; a request that had not arrived yet
    // would test something else.
    ASSERT_TRUE(entered.Wait());
    server.Shutdown();
    // Opened only after Shutdown has been called, so the answer is produced while the server is
    // already shutting down and must still reach the client.
    release.Open();
    auto answer = reply.get();
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->body, R"({"finished":true})");
    EXPECT_TRUE(running.Stop());
    EXPECT_THAT(test_support::ReadLogFile(config.LogPath), HasSubstr("server shutdown successfull."));
}

TEST(EventServerListen, ShutdownPastTheLimitIsReportedAndListenFailsWithIt) {
    Gate entered;
    std::optional<Context> held;
    // Declared before the server: the client ends when the server's connections go with it.
    std::future<Result<test_support::HttpReply>> reply;
    auto config = LoopbackConfig("shutdown-late");
    config.ShutdownTimeout = 100ms;
    auto server = NewServer(config);
    server.GET("/never", [&](Context& ctx) {
        held = ctx;  // no answer while the test holds it
        entered.Open();
    });
    TopicRecorder errors(server.Bus(), "error");
    BackgroundServer running(server);
    ASSERT_TRUE(running.WaitServing());

    reply = std::async(std::launch::async, [&] { return HttpGet("127.0.0.1", running.Port(), "/never"); });
    ASSERT_TRUE(entered.Wait());
    auto stopped = running.Stop();
    ASSERT_FALSE(stopped);
    EXPECT_THAT(stopped.error().text, HasSubstr("server shutdown did not finish within 100ms"));
    auto published = errors.First();
    ASSERT_TRUE(published);
    EXPECT_THAT(std::any_cast<Error>(*published).text, HasSubstr("1 request still running"));
    EXPECT_THAT(test_support::ReadLogFile(config.LogPath),
                HasSubstr("server shutdown did not finish within 100ms"));
    held.reset();  // an answer into a stopped server is dropped quietly
}

}  // namespace
}  // namespace kodrun::framework
