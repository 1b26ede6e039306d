/*
 * Checks, against a fake HTTP server on loopback, how a service logs in to a discovery service and
 * then posts its bucket with the token it got. Some tests drive DiscoveryClient directly and pass
 * a callback that is asked between attempts whether to go on. The others use
 * DiscoveryRegistration, which works on after Start returns, and watch its effects through the
 * requests received, the log file and the "error" events on the bus. Those tests wait for a
 * request or an event before calling Stop, because Stop cuts short whatever is still under way.
 */
#include "framework/discovery_client.hpp"
#include "framework/discovery_registration.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fake_http_server.hpp"

namespace kodrun::framework {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::FakeHttpServer;
using test_support::FakeRequest;
using test_support::FakeResponse;

// Upper bound for waits on something that should happen soon; the waits end as soon as it does, so
// only a failing test takes this long.
constexpr auto kPatience = 10s;
// The tests search the log for this text, so it must be one that no ordinary log line would
// contain.
const char* const kPassword = "pw-Secret-42";

Discovery Access(const std::string& endpoint) {
    return {endpoint, "svc", kPassword};
}

// The empty optional and the empty list are there to be seen in the posted JSON, as
// "modifier":null and "public":[].
DiscoveryBucket ServiceBucket() {
    return {"KodrunX", "http://127.0.0.1:1234", std::nullopt, "standard", {}, "service"};
}

// A discovery stand-in: "/login" hands out a token, "/discovery" answers with `registration`.
FakeHttpServer::Handler DiscoveryService(FakeResponse registration) {
    // Captures the answer by value, because the handler is called long after this function has
    // returned.
    return [registration](const FakeRequest& request) {
        if (request.target == "/login") return FakeResponse{200, R"({"token":"tok-123"})"};
        if (request.target == "/discovery") return registration;
        return FakeResponse{404, ""};
    };
}

// The probe gives up its port when it is destroyed on return, so connections to that port are then
// refused. Nothing holds the port afterwards, which lets a test start a real fake server on it
// later.
uint16_t ClosedPort() {
    FakeHttpServer probe(nullptr);
    return probe.Port();
}

// For cases where the first attempt must settle the matter. Being asked at all fails the test, and
// returning false ends the attempts so that the client does not go on trying.
std::function<bool()> NoRetryExpected() {
    return [] {
        ADD_FAILURE() << "no retry was expected";
        return false;
    };
}

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "error" events, awaitable.
class ErrorEvents {
  public:
    // Subscribes in the constructor body, when the mutex and the list below already exist, since
    // an event may come from another thread straight away. The bus is held by reference and must
    // outlive this object.
    explicit ErrorEvents(EventEmitter& bus) : bus_(bus) {
        stop_ = bus.Subscribe("error", [this](const std::any& value) {
            std::lock_guard lock(mutex_);
            errors_.push_back(std::any_cast<Error>(value).text);
            changed_.notify_all();
        });
    }
    // The subscribed function holds `this`, so it must be taken off the bus before the members go.
    ~ErrorEvents() { bus_.Unsubscribe(stop_); }
    // An error that came before the call is returned at once, since the condition is checked
    // before waiting. The event stays in the list, so Count still includes it; nothing is returned
    // when none comes within kPatience.
    std::optional<std::string> WaitForFirst() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kPatience, [&] { return !errors_.empty(); })) return std::nullopt;
        return errors_.front();
    }
    size_t Count() {
        std::lock_guard lock(mutex_);
        return errors_.size();
    }

  private:
    EventEmitter& bus_;
    StopSignal stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> errors_;
};

class DiscoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A random number in the name keeps test processes running at the same time out of each
        // other's logs.
        log_file_ = fs::temp_directory_path() /
                    ("kodrun_discovery_" + std::to_string(std::random_device{}()) + ".log");
        // At level "debug", so that tests expecting an empty log would notice minor messages too.
        auto logger = Logger::NewLogger(log_file_.string(), "debug", 10, 3, 28);
        ASSERT_TRUE(logger);
        logger_ = *logger;
    }
    void TearDown() override {
        // Windows removes no file that is still open.
        logger_.reset();
        // Throws if the file exists but cannot be removed; a file that was never created is no
        // error.
        fs::remove(log_file_);
    }

    fs::path log_file_;
    std::shared_ptr<Logger> logger_;
    std::shared_ptr<EventEmitter> bus_ = EventEmitter::NewEventEmitter();
};

TEST_F(DiscoveryTest, LogsInThenPostsTheBucketWithTheBareToken) {
    FakeHttpServer discovery(DiscoveryService({201, "{}"}));
    DiscoveryRegistration registration(Access(discovery.BaseUrl()), ServiceBucket(), logger_, bus_);
    registration.Start();
    // Both requests must have arrived before Stop, which would otherwise end the exchange between
    // login and registration.
    ASSERT_TRUE(discovery.WaitForRequests(2, kPatience));
    registration.Stop();

    auto requests = discovery.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/login");
    // Compared as exact text, so member order matters: the login body has its names in
    // alphabetical order, while the bucket further down keeps the order slug, url, modifier and so
    // on.
    EXPECT_EQ(requests[0].body, R"({"password":"pw-Secret-42","provider":0,"username":"svc"})");
    EXPECT_FALSE(requests[0].Header("Authorization"));
    EXPECT_FALSE(requests[0].Header("Content-Type"));

    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/discovery");
    // The token stands alone, without a scheme such as "Bearer" before it.
    EXPECT_EQ(requests[1].Header("Authorization"), "tok-123");
    EXPECT_FALSE(requests[1].Header("Content-Type"));
    EXPECT_EQ(requests[1].body,
              R"({"slug":"KodrunX","url":"http://127.0.0.1:1234","modifier":null,"authenticator":"standard",)"
              R"("public":[],"type":"service"})");
    EXPECT_EQ(ReadAll(log_file_).find(kPassword), std::string::npos);
}

// The login succeeds in every case, so the answer to "/discovery" alone decides. A null "error"
// counts as none, an "error" that is not a string is reported as its JSON text (42 becomes "42"),
// and a failed registration, unlike a failed login, is never tried again.
TEST(DiscoveryClient, RegistrationAnswerDecidesTheOutcome) {
    struct Case {
        int status;
        const char* body;
        const char* error;  // null: success
    } cases[] = {
        {201, "{}", nullptr},
        {200, R"({"error":null})", nullptr},
        {200, R"({"id":7})", nullptr},
        {500, "{}", "service registry error with status 500"},
        {200, R"({"error":"slug taken"})", "slug taken"},
        {503, R"({"error":42})", "42"},  // the "error" member wins over the status
        {200, "[]", "registration answer is not a JSON object"},
    };
    for (const auto& c : cases) {
        FakeHttpServer discovery(DiscoveryService({c.status, c.body}));
        DiscoveryClient client(Access(discovery.BaseUrl()));
        auto registered = client.RegisterService(ServiceBucket(), NoRetryExpected());
        if (c.error) {
            ASSERT_FALSE(registered) << c.body;
            EXPECT_EQ(registered.error().text, c.error);
        } else {
            EXPECT_TRUE(registered) << c.status << " " << c.body << ": " << registered.error().text;
        }
    }

    FakeHttpServer not_json(DiscoveryService({200, "<html>"}));
    DiscoveryClient client(Access(not_json.BaseUrl()));
    auto registered = client.RegisterService(ServiceBucket(), NoRetryExpected());
    ASSERT_FALSE(registered);
    // Only part of the message is compared, as the rest is the JSON parser's own wording.
    EXPECT_NE(registered.error().text.find("parse error"), std::string::npos) << registered.error().text;
}

TEST(DiscoveryClient, RefusedOrFailedLoginsAreRetriedWithAFreshLogin) {
    std::atomic<int> logins = 0;
    FakeHttpServer discovery([&logins](const FakeRequest& request) {
        if (request.target == "/discovery") return FakeResponse{200, "{}"};
        // Login 1 is refused by status, login 2 by an "error" member despite its 200, and login 3
        // gets the token.
        ++logins;
        if (logins == 1) return FakeResponse{401, ""};
        if (logins == 2) return FakeResponse{200, R"({"error":"unknown account"})"};
        return FakeResponse{200, R"({"token":"third-time"})"};
    });
    DiscoveryClient client(Access(discovery.BaseUrl()));
    EXPECT_EQ(client.Login().error().text, "authentication error with status 401");
    EXPECT_EQ(client.Login().error().text, "unknown account");

    // The two direct logins used up the two refusals; starting again from 0 makes RegisterService
    // meet the same sequence.
    logins = 0;
    int waits = 0;
    // Asked once after each failed login, hence 2 waits for 3 logins. The limit of 10 keeps a
    // client that never succeeds from looping forever.
    auto registered = client.RegisterService(ServiceBucket(), [&waits] { return ++waits < 10; });
    ASSERT_TRUE(registered) << registered.error().text;
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(client.Token(), "third-time");
    EXPECT_EQ(discovery.Requests().back().Header("Authorization"), "third-time");
}

TEST(DiscoveryClient, RegistersOnceTheServiceComesUp) {
    uint16_t port = ClosedPort();
    std::unique_ptr<FakeHttpServer> discovery;
    DiscoveryClient client(Access("http://127.0.0.1:" + std::to_string(port)));
    int waits = 0;
    auto registered = client.RegisterService(ServiceBucket(), [&] {
        // The server appears during the first wait, so attempt 1 meets a closed port and attempt 2
        // succeeds. It is owned outside the callback, as it must still be there when the attempt
        // is made.
        if (++waits == 1) discovery = std::make_unique<FakeHttpServer>(DiscoveryService({201, "{}"}), port);
        return waits < 10;
    });
    ASSERT_TRUE(registered) << registered.error().text;
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(discovery->Requests().size(), 2u);
}

// A base address ending in "/" plus "/login" gives "//login"; the double slash is expected and not
// tidied away. The one answer serves both requests, because a registration answer without an
// "error" member counts as success.
TEST(DiscoveryClient, TargetAndPathAreJoinedAsPlainText) {
    FakeHttpServer discovery([](const FakeRequest&) { return FakeResponse{200, R"({"token":"t"})"}; });
    DiscoveryClient client(Access(discovery.BaseUrl() + "/"));
    ASSERT_TRUE(client.RegisterService(ServiceBucket(), NoRetryExpected()));
    EXPECT_EQ(discovery.Requests().at(0).target, "//login");
    EXPECT_EQ(discovery.Requests().at(1).target, "//discovery");
}

TEST_F(DiscoveryTest, ServiceThatIsDownAtFirstIsRegisteredWhenItComesUp) {
    uint16_t port = ClosedPort();
    ErrorEvents errors(*bus_);
    // Waits 20 ms between attempts, so the registration soon finds the server that is started only
    // after Start.
    DiscoveryRegistration registration(Access("http://127.0.0.1:" + std::to_string(port)), ServiceBucket(),
                                       logger_, bus_, 20ms);
    registration.Start();
    FakeHttpServer discovery(DiscoveryService({201, "{}"}), port);
    ASSERT_TRUE(discovery.WaitForRequests(2, kPatience));
    registration.Stop();
    EXPECT_EQ(discovery.Requests().back().target, "/discovery");
    EXPECT_EQ(errors.Count(), 0u);
    EXPECT_EQ(ReadAll(log_file_), "") << "failed attempts are not logged";
}

TEST_F(DiscoveryTest, FinalFailureIsLoggedAndPublished) {
    ErrorEvents errors(*bus_);
    FakeHttpServer discovery(DiscoveryService({500, "{}"}));
    DiscoveryRegistration registration(Access(discovery.BaseUrl()), ServiceBucket(), logger_, bus_);
    registration.Start();
    // Waits for the event before Stop, which could otherwise end the attempt before it fails. The
    // log is read only after Stop, when the registration has finished its work.
    EXPECT_EQ(errors.WaitForFirst(), "service registry error with status 500");
    registration.Stop();
    std::string log = ReadAll(log_file_);
    EXPECT_NE(log.find(R"("level":"error")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("msg":"service registry error with status 500")"), std::string::npos) << log;
    EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_F(DiscoveryTest, StopIsPromptDuringTheWaitAndDuringAnExchange) {
    ErrorEvents errors(*bus_);
    {
        // With an hour between attempts, the 5 s limit holds only if Stop wakes the wait instead
        // of sitting it out.
        DiscoveryRegistration waiting(Access("http://127.0.0.1:" + std::to_string(ClosedPort())),
                                      ServiceBucket(), logger_, bus_, std::chrono::hours(1));
        waiting.Start();
        auto started = std::chrono::steady_clock::now();
        waiting.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    }
    FakeHttpServer silent([](const FakeRequest&) { return FakeResponse{200, "", true}; });
    DiscoveryRegistration exchanging(Access(silent.BaseUrl()), ServiceBucket(), logger_, bus_);
    exchanging.Start();
    // Once the login request has arrived the client is waiting for its answer, so Stop comes in
    // the middle of an exchange.
    ASSERT_TRUE(silent.WaitForRequests(1, kPatience));
    auto started = std::chrono::steady_clock::now();
    exchanging.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // Being stopped is not a failure: neither registration may publish an error or write to the
    // log.
    EXPECT_EQ(errors.Count(), 0u);
    EXPECT_EQ(ReadAll(log_file_), "");
}

}  // namespace
}  // namespace kodrun::framework
