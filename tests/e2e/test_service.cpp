#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "running_service.hpp"
#include "test_client.hpp"
#include "under_wine.hpp"

namespace kodrun::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using test_support::FakeHttpServer;

// The members are static so that the process starts once for the suite. Each test opens its own
// connections through the helpers, which use the port found during setup.
class ServiceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        discovery_ = DiscoveryStandIn().release();
        service_ = new RunningService("service", {}, discovery_->Port());
        // The second request is the registration that carries the port. The service is started
        // with port 0 and picks a free one, so the port is not known before this.
        ASSERT_TRUE(discovery_->WaitForRequests(2, 20s)) << "the service did not register";
        port_ = PortOfRegistration(*discovery_);
        ASSERT_NE(port_, 0);
    }
    static void TearDownTestSuite() {
        // Ended before the discovery server, so that the service does not outlive the server it
        // registered with.
        delete service_;
        delete discovery_;
    }

    // The result may hold an error instead of a reply, so callers assert on it before they read
    // the status or body.
    static Result<test_support::HttpReply> Get(const std::string& target) {
        return test_support::HttpGet("127.0.0.1", port_, target);
    }
    static Result<test_support::HttpReply> Post(const std::string& target, const std::string& body) {
        return test_support::SendHttp("127.0.0.1", port_,
                                      {"POST", target, {{"Content-Type", "application/json"}}, body});
    }
    // Opens a new connection on each call. A failed connect is recorded as a test failure and
    // gives null, which callers must check before they use the client.
    static std::unique_ptr<test_support::WsTestClient> Status() {
        auto client = test_support::WsTestClient::Connect("127.0.0.1", port_, "/v1/status");
        EXPECT_TRUE(client) << client.error().text;
        return client ? std::move(*client) : nullptr;
    }
    // Waits up to ten seconds. On failure it returns a null value, whose "events" count as empty,
    // so a caller that loops over batches can stop instead of waiting on.
    static json NextMessage(test_support::WsTestClient& client) {
        auto message = client.ReadMessage(10s);
        EXPECT_TRUE(message) << message.error().text;
        return message ? json::parse(*message) : json();
    }

    static inline FakeHttpServer* discovery_ = nullptr;
    static inline RunningService* service_ = nullptr;
    static inline uint16_t port_ = 0;
};

TEST_F(ServiceTest, RegistersAtDiscoveryWithTheRealPort) {
    auto requests = discovery_->Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/login");
    auto login = json::parse(requests[0].body);
    EXPECT_EQ(login["username"], "svc-user");
    EXPECT_EQ(login["password"], kPassword);
    EXPECT_EQ(requests[1].target, "/discovery");
    EXPECT_EQ(requests[1].Header("Authorization"), "tok-e2e");
    EXPECT_EQ(requests[1].body,
              R"({"slug":"KodrunX","url":"http://[::]:)" + std::to_string(port_) +
                  R"(","modifier":null,"authenticator":"standard","public":[],"type":"service"})");
}

TEST_F(ServiceTest, CatalogueRoutes) {
    auto platforms = Get("/v1/platforms");
    ASSERT_TRUE(platforms);
    EXPECT_EQ(platforms->status, 200);
    // Tied to the bundled configuration: adding or removing a platform there changes this number.
    EXPECT_EQ(json::parse(platforms->body)["platforms"].size(), 5u);

    auto types = Get("/v1/platforms/CODESYS/types");
    ASSERT_TRUE(types);
    EXPECT_EQ(types->status, 200);
    // Answer keys ascend, the PLC records keep their own order and write absent fields as null.
    EXPECT_EQ(types->body.rfind(R"({"platform":"CODESYS","plcs":[{"name":)", 0), 0u) << types->body;
    EXPECT_NE(types->body.find(R"("solutionTemplate":null)"), std::string::npos);

    auto definition = Get("/v1/platforms/CODESYS/definitions");
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->status, 200);
    auto body = json::parse(definition->body);
    EXPECT_EQ(body["platform"], "CODESYS");
    EXPECT_FALSE(body["definition"]["tasks"].empty());

    auto protocols = Get("/v1/platforms/CODESYS/protocols");
    ASSERT_TRUE(protocols);
    EXPECT_TRUE(json::parse(protocols->body)["protocols"].contains("Modbus"));

    struct Case {
        const char* target;
        const char* error;
    };
    // The first case shows that platform names are case-sensitive: 'codesys' is unknown although
    // 'CODESYS' is answered above. It also shows that the definitions route reports a missing
    // platform with the text about types.
    const Case failures[] = {
        {"/v1/platforms/codesys/definitions", "no types found for platform 'codesys'"},
        {"/v1/platforms/NOPE/types", "no types found for platform 'NOPE'"},
        {"/v1/platforms/NOPE/protocols", "no protocols found for platform 'NOPE'"},
    };
    for (const auto& c : failures) {
        auto reply = Get(c.target);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400) << c.target;
        // The whole body is compared, so an error answer may carry no field besides "error".
        EXPECT_EQ(reply->body, json({{"error", c.error}}).dump());
    }
}

// The default "-allow-origins *" lets every page read the answers, so none may send credentials; and a
// page's POST that a browser sends without a preflight (not JSON) never starts a generation.
TEST_F(ServiceTest, AnyOriginGetsAStarWithoutCredentialsAndPagePostsMustBeJson) {
    auto reply = test_support::SendHttp("127.0.0.1", port_,
                                        {"GET", "/v1/platforms", {{"Origin", "http://ui.local"}}, ""});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Header("Access-Control-Allow-Origin"), "*");
    EXPECT_FALSE(reply->Header("Access-Control-Allow-Credentials"));

    // This is the question a browser asks before it sends a cross-origin POST with a JSON body.
    // The answer has to name the allowed methods, and 43200 seconds let the browser reuse it for
    // twelve hours.
    auto preflight =
        test_support::SendHttp("127.0.0.1", port_,
                               {"OPTIONS",
                                "/v1/platforms/generatePLC",
                                {{"Origin", "http://ui.local"}, {"Access-Control-Request-Method", "POST"}},
                                ""});
    ASSERT_TRUE(preflight);
    EXPECT_LT(preflight->status, 300);
    EXPECT_EQ(preflight->Header("Access-Control-Allow-Origin"), "*");
    EXPECT_FALSE(preflight->Header("Access-Control-Allow-Credentials"));
    EXPECT_EQ(preflight->Header("Access-Control-Allow-Methods"), "GET,POST,PUT,PATCH,DELETE,HEAD,OPTIONS");
    EXPECT_EQ(preflight->Header("Access-Control-Max-Age"), "43200");

    // Records requests and fails each one with status 500. A generation that gets through
    // therefore leaves a trace here, yet ends early without needing a plant.
    FakeHttpServer dms([](const test_support::FakeRequest&) {
        return test_support::FakeResponse{500, "", false};
    });
    const std::string request = json{{"platform", "CODESYS"},      {"name", "PLC1"},
                                     {"ip", "10.0.0.2"},           {"subnet", "255.255.255.0"},
                                     {"gateway", "10.0.0.1"},      {"port", 11740},
                                     {"plcType", "DemoControl S"}, {"protocol", "Modbus"},
                                     {"libraryVersion", "1.0.0"},  {"source", {{"endpoint", dms.BaseUrl()}}}}
                                    .dump();
    // Both types are among those that a page can post to another origin without a preflight, so
    // the service itself has to refuse them.
    for (const std::string type : {"text/plain", "application/x-www-form-urlencoded"}) {
        SCOPED_TRACE(type);
        auto refused = test_support::SendHttp("127.0.0.1", port_,
                                              {"POST",
                                               "/v1/platforms/generatePLC",
                                               {{"Origin", "http://evil.test"}, {"Content-Type", type}},
                                               request});
        ASSERT_TRUE(refused) << refused.error().text;
        EXPECT_EQ(refused->status, 415);
        // The refusal carries the header as well, otherwise the page could not read why its
        // request failed.
        EXPECT_EQ(refused->Header("Access-Control-Allow-Origin"), "*");
    }
    // Status 415 alone would not show that nothing was started; the empty request list shows that
    // the DMS was not contacted either.
    EXPECT_TRUE(dms.Requests().empty()) << "a page's plain POST started a generation";
    // What the status page itself sends.
    auto as_json =
        test_support::SendHttp("127.0.0.1", port_,
                               {"POST",
                                "/v1/platforms/generatePLC",
                                {{"Origin", "http://ui.local"}, {"Content-Type", "application/json"}},
                                request},
                               60s);
    ASSERT_TRUE(as_json) << as_json.error().text;
    EXPECT_EQ(as_json->status, 400);  // the stand-in DMS fails it
    // The counter-check: the same body sent as JSON does reach the DMS. This shows that the
    // refusals above came from the content type and not from the body.
    EXPECT_FALSE(dms.Requests().empty());
}

TEST_F(ServiceTest, StatusTablesShowTheServiceAndItsStates) {
    auto overview = Status();
    ASSERT_TRUE(overview);
    ASSERT_TRUE(overview->SendText(R"({"command":"subscribe","statusId":""})"));
    auto events = NextMessage(*overview)["events"];
    // init, then the Detail cell, then the current status (they may share one batch).
    std::vector<json> seen(events.begin(), events.end());
    // The number of events per message is not fixed, so batches are joined until three events are
    // there: one message with three or three messages with one each both work. An empty batch ends
    // the loop, and the assertion below then reports the shortage.
    while (seen.size() < 3) {
        auto more = NextMessage(*overview)["events"];
        if (more.empty()) break;
        seen.insert(seen.end(), more.begin(), more.end());
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0]["event"], "init");
    EXPECT_EQ(seen[0]["statusTitle"], "KodrunX");
    // The id of this option is the statusId that the second client subscribes to further down.
    EXPECT_EQ(seen[1]["rows"][0]["cells"][0]["options"][0],
              json({{"text", "Show process output"}, {"id", "generator"}}));
    EXPECT_EQ(seen[2]["rows"][0]["rowId"], "KodrunX");
    EXPECT_EQ(seen[2]["rows"][0]["cells"][0]["content"], "Idle");

    // A posted state reaches a generator subscriber and the state list.
    auto generator = Status();
    ASSERT_TRUE(generator);
    ASSERT_TRUE(generator->SendText(R"({"command":"subscribe","statusId":"generator"})"));
    // Reading the init event before posting makes sure that the subscription is active, so the
    // posted state cannot be missed.
    EXPECT_EQ(NextMessage(*generator)["events"][0]["event"], "init");
    auto posted = Post("/v1/external/generate/state", R"({"message":"from outside","Timestamp":5})");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200);
    EXPECT_EQ(posted->body, R"({"result":"state recieved"})");
    bool found = false;
    // Other states may arrive before the posted one, so up to ten batches are searched. The limit
    // keeps the test from running on if the state never comes.
    for (int i = 0; i < 10 && !found; ++i) {
        auto batch = NextMessage(*generator);
        for (const auto& event : batch["events"]) {
            if (event["rows"][0]["cells"][1]["content"] == "from outside") {
                found = true;
                EXPECT_EQ(event["rows"][0]["cells"][0]["content"], 5);
                EXPECT_EQ(event["rows"][0]["cells"][2]["status"], "");
            }
        }
    }
    EXPECT_TRUE(found);
    auto states = Get("/v1/external/generate/state");
    ASSERT_TRUE(states);
    // The field posted as "message" is listed as "Message". The post had no Error, and the listed
    // entry has no such key either.
    EXPECT_NE(states->body.find(R"({"Message":"from outside","Timestamp":5})"), std::string::npos)
        << states->body;

    // An array is valid JSON but not the object that a state needs, so it is refused as well.
    auto bad = Post("/v1/external/generate/state", "[1]");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_TRUE(json::parse(bad->body).contains("error"));

    // A time past what milliseconds since 1970 can hold, and texts too long for a table row.
    const std::pair<std::string, std::string> refused[] = {
        {R"({"Timestamp":9223372036854775808})", "the value of 'Timestamp' is out of range"},
        {json{{"message", std::string(64 * 1024 + 1, 'm')}}.dump(),
         "the value of 'message' is longer than 65536 bytes"},
        {json{{"Error", std::string(64 * 1024 + 1, 'e')}}.dump(),
         "the value of 'Error' is longer than 65536 bytes"},
        {R"({"message":)" + std::string(100000, '['), "request body nests deeper than 64 levels"},
    };
    for (const auto& [body, error] : refused) {
        auto answer = Post("/v1/external/generate/state", body);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_EQ(json::parse(answer->body)["error"], error);
    }
    // The counterpart to the first refusal: 2^63 - 1 is the largest time that fits and must be
    // accepted.
    auto largest = Post("/v1/external/generate/state", R"({"Timestamp":9223372036854775807})");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->status, 200);
}

TEST_F(ServiceTest, StatusErrorsAndPing) {
    // One connection serves all the cases and the ping after them, which shows that an invalid
    // request is answered without closing the connection.
    auto client = Status();
    ASSERT_TRUE(client);
    struct Case {
        const char* request;
        const char* message_start;
    };
    const Case cases[] = {
        {R"({"command":"subscribe","statusId":"nope"})", "Invalid statusId 'nope'"},
        {R"({"command":"unsubscribe"})", "Unknown command unsubscribe"},
        {"not json", "Parse error "},
        {"deep", "Parse error status request nests deeper than 64 levels"},
    };
    // Built at run time, so the table holds only the word "deep", which the loop replaces with
    // this text.
    const std::string deep = R"({"command":)" + std::string(100000, '{');
    for (const auto& c : cases) {
        ASSERT_TRUE(client->SendText(std::string(c.request) == "deep" ? deep : c.request));
        auto events = NextMessage(*client)["events"];
        // Each request must give one event only. A surplus message would be read as the answer to
        // the next case and fail there.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["event"], "error");
        EXPECT_EQ(events[0]["message"].get<std::string>().rfind(c.message_start, 0), 0u) << events[0];
    }
    ASSERT_TRUE(client->SendPing("hello"));
    // Reads a single frame, because a pong is a control frame and no text message. WebSocket
    // requires it to return the payload of the ping.
    auto pong = client->ReadFrame(10s);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->opcode, test_support::ws_opcode::kPong);
    EXPECT_EQ(pong->payload, "hello");
}

// Runs last: it ends the shared service.
TEST_F(ServiceTest, InterruptEndsWithStatusZeroAndTheLogHoldsTheBanners) {
    if (test_support::UnderWine()) GTEST_SKIP() << test_support::kNoConsoleEvents;
    service_->Process().Interrupt();
    // Waiting for the exit before reading the log matters, since the closing banner is written
    // while the process shuts down.
    EXPECT_EQ(service_->Process().WaitExit(15s), std::optional<int>(0));
    auto log = service_->Log();
    EXPECT_NE(log.find(R"("msg":"################################ Start ################################"})"),
              std::string::npos);
    // Started with port 0: the log and stderr name the port that was bound.
    const std::string origin = "http://[::]:" + std::to_string(port_);
    EXPECT_NE(log.find(R"("msg":"server listens on: )" + origin + R"("})"), std::string::npos) << log;
    EXPECT_NE(service_->Stderr().find("kodrunx: server listens on " + origin + ", log file "),
              std::string::npos)
        << service_->Stderr();
    EXPECT_NE(log.find(R"("msg":"################################ End ################################"})"),
              std::string::npos);
    // The password was sent during login, as the registration test shows, so this checks that
    // neither the log nor stderr repeats it.
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    EXPECT_EQ(service_->Stderr().find(kPassword), std::string::npos);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // Throws on a line that is not complete JSON, so a cut or mixed line fails the test.
        auto entry = json::parse(line);
        // Checked on the raw text because the parsed object sorts its keys and would no longer
        // show that "level" comes first.
        EXPECT_EQ(line.rfind(R"({"level":")", 0), 0u) << line;
        EXPECT_EQ(entry.size(), 4u) << line;
    }
}

}  // namespace
}  // namespace kodrun::e2e
