/*
 * Drives the progress reporter, Server, as a generation run would, and checks where its calls show
 * up: the state list, the current status, the events sent to subscribers and the log file. The
 * fixture joins a StatusServer and a Server; a RecordingClient subscribes through the status
 * server's tables and queues the events it receives, which tests take one at a time in order of
 * arrival. What was reported before a subscription follows the init event, so the order of calls
 * decides what a test reads next. One test uses a Server with just a logger and an observer.
 */
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/clock.hpp"
#include "common/time_text.hpp"
#include "framework/progress_reporter.hpp"

namespace kodrun::framework {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

class RecordingClient : public StatusClient {
  public:
    const std::string& Token() const override { return token_; }
    // One message can carry several events; they are queued singly, so tests need not know how
    // events were batched. The lock lets Emit run on another thread than the waiting test.
    void Emit(std::string message) override {
        std::lock_guard lock(mutex_);
        auto batch = json::parse(message);
        for (auto& event : batch["events"]) events_.push_back(event);
        arrived_.notify_all();
    }
    void Close() override {}
    bool Ended() const override { return false; }

    // The next event sent to this client, within a generous bound.
    json NextEvent() {
        std::unique_lock lock(mutex_);
        // The predicate is checked before waiting, so an event that arrived earlier is returned at
        // once.
        if (!arrived_.wait_for(lock, 5s, [&] { return !events_.empty(); })) {
            ADD_FAILURE() << "no event";
            // A null value lets the caller's [] lookups go on without throwing, so the test fails
            // on its expectations instead of ending in an exception.
            return json();
        }
        auto event = events_.front();
        events_.pop_front();
        return event;
    }

  private:
    std::string token_ = "client";
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<json> events_;
};

class ProgressReporterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kodrun-reporter-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        Config config;
        // The path contains ".log", so it is taken as the complete file name, which LogText relies
        // on.
        config.LogPath = (dir_ / "service.log").string();
        config.LogLevel = "debug";
        status_server_ = std::move(*StatusServer::NewServer(config));
        reporter_ = std::make_unique<Server>("KodrunX", status_server_.get());
        reporter_->InitStatus();
    }
    // The reporter holds a plain pointer to the status server and must go first. The folder is
    // removed last, after both have been destroyed.
    void TearDown() override {
        reporter_.reset();
        status_server_.reset();
        std::filesystem::remove_all(dir_);
    }

    // An empty id subscribes to the overview, "generator" to the list of states. The init event is
    // consumed here, so the caller's first NextEvent returns data.
    std::shared_ptr<RecordingClient> Subscribe(const std::string& status_id) {
        auto client = std::make_shared<RecordingClient>();
        status_server_->Tables().HandleMessage(
            client, json{{"command", "subscribe"}, {"statusId", status_id}}.dump());
        EXPECT_EQ(client->NextEvent()["event"], "init");
        return client;
    }

    std::string LogText() {
        std::ifstream in(dir_ / "service.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir_;
    std::unique_ptr<StatusServer> status_server_;
    std::unique_ptr<Server> reporter_;
};

// UpdateStatus joins its first and third arguments into the message and takes InfoStatus from the
// fourth: "Idle", "ok", "-", "none" gives "Idle - -" with "none". The second argument shows up
// only as the StatusWord of the current status.
TEST_F(ProgressReporterTest, CallsOfThePipelineGiveTheirRowsAndStates) {
    Progress& progress = *reporter_;
    progress.UpdateStatus("Generating...", "none", "Reading values", "none");
    progress.SetError("AddObjects", Error::Of(ErrorKind::NotFound, "e"));
    progress.UpdateWarning("a", "b");
    progress.UpdateStatus("Idle", "ok", "-", "none");

    struct Expected {
        const char* message;
        const char* error;
        const char* info_status;
    };
    const Expected expected[] = {
        {"Generating... - Reading values", "", "none"},
        {"Finished with error", "AddObjects: e", "error"},
        {"Warning", "a: b", "warning"},
        {"Idle - -", "", "none"},
    };
    auto states = reporter_->GetStates();
    ASSERT_EQ(states.size(), 4u);
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(states[i].Message, expected[i].message);
        EXPECT_EQ(states[i].Error, expected[i].error);
        EXPECT_EQ(states[i].InfoStatus, expected[i].info_status);
        EXPECT_GT(states[i].Timestamp, 0);
    }
    // Only the last UpdateStatus counts here; the error and the warning before it stay in the
    // state list.
    auto current = reporter_->GetCurrentStatus();
    EXPECT_EQ(current.Status, "Idle");
    EXPECT_EQ(current.StatusWord, "ok");

    auto log = LogText();
    EXPECT_NE(log.find(R"("level":"error")"), std::string::npos);
    // The log adds the error kind, "(not found)", which the state's Error text leaves out. The raw
    // string needs its x delimiter because the text itself contains a parenthesis followed by a
    // quote.
    EXPECT_NE(log.find(R"x("msg":"Error AddObjects: e (not found)"})x"), std::string::npos);
    EXPECT_NE(log.find(R"("level":"warn","timestamp")"), std::string::npos);
    EXPECT_NE(log.find(R"("msg":"Warning a: b"})"), std::string::npos);
    EXPECT_NE(log.find("test_progress_reporter.cpp:"), std::string::npos);  // the caller's location

    progress.ResetStates();
    EXPECT_TRUE(reporter_->GetStates().empty());
}

TEST_F(ProgressReporterTest, OverviewSubscriberGetsDetailCellThenCurrentStatus) {
    // Reported before anyone subscribes, so the status cells below can only come from what the
    // server kept.
    reporter_->UpdateStatus("Idle", "ok", "-", "none");
    auto client = Subscribe("");
    auto detail = client->NextEvent();
    EXPECT_EQ(detail["rows"][0]["rowId"], "KodrunX");
    // Compared as parsed JSON, so the order of keys within a cell does not matter.
    EXPECT_EQ(
        detail["rows"][0]["cells"],
        json::parse(R"([{"columnIndex":3,"format":"subStates","status":"none",)"
                    R"("options":[{"text":"Show process output","id":"generator"}],"content":"Select"}])"));
    auto cells = client->NextEvent()["rows"][0]["cells"];
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]["content"], "Idle");
    EXPECT_EQ(cells[0]["status"], "ok");
    EXPECT_EQ(cells[1]["content"], "-");
    EXPECT_EQ(cells[2]["format"], "timestamp");
    EXPECT_EQ(cells[2]["content"], reporter_->GetCurrentStatus().Timestamp);
}

TEST_F(ProgressReporterTest, GeneratorSubscriberGetsStatesSoFarThenNewOnes) {
    reporter_->UpdateStatus("Generating...", "none", "Initialisation", "none");
    reporter_->SetError("GetPLCType", Error{"no types found for platform 'X'"});
    auto client = Subscribe("generator");
    // Each state arrives as an event of its own, oldest first, with the message in cell 1 and the
    // error text in cell 2.
    EXPECT_EQ(client->NextEvent()["rows"][0]["cells"][1]["content"], "Generating... - Initialisation");
    auto failed = client->NextEvent()["rows"][0]["cells"];
    EXPECT_EQ(failed[1]["content"], "Finished with error");
    EXPECT_EQ(failed[2]["content"], "GetPLCType: no types found for platform 'X'");
    EXPECT_EQ(failed[2]["status"], "error");
    reporter_->AddState("later", "");
    EXPECT_EQ(client->NextEvent()["rows"][0]["cells"][1]["content"], "later");
}

// Clients from outside cannot grow the state list without bound; a new generation starts it afresh.
TEST_F(ProgressReporterTest, ExternalStatesStopAtTheCapUntilTheNextGeneration) {
    // Fills the list exactly to the cap of 10000. The next state is refused with an error and not
    // stored, so the size stays at 10000.
    for (size_t i = 0; i < Server::kMaxExternalStates; ++i) {
        ASSERT_TRUE(reporter_->AddExternalState(StateStruct{1, "outside", "", ""}));
    }
    auto refused = reporter_->AddExternalState(StateStruct{1, "one too many", "", ""});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text,
              "the state list is full: it holds 10000 states until the next generation starts");
    EXPECT_EQ(reporter_->GetStates().size(), Server::kMaxExternalStates);
    reporter_->ResetStates();
    EXPECT_TRUE(reporter_->AddExternalState(StateStruct{1, "after the reset", "", ""}));
}

// A generation run without serving: no table, each state handed on as a line, the log as with a server.
TEST_F(ProgressReporterTest, WithoutAServerStatesGoToTheObserverInOrderAndLinesToTheLog) {
    // A separate file, because the fixture's own server already logs to service.log in this
    // folder.
    auto logger = Logger::NewLogger((dir_ / "alone.log").string(), "info", 10, 3, 28);
    ASSERT_TRUE(logger) << logger.error().text;
    Server alone("KodrunX", *logger);
    std::vector<std::string> lines;
    // StateLine begins with an eight-character clock, which changes from run to run. Cutting it
    // off leaves the two spaces that separate it from the message.
    alone.OnState([&](const StateStruct& state) { lines.push_back(StateLine(state).substr(8)); });
    alone.InitStatus();
    Progress& progress = alone;
    progress.UpdateStatus("Generating...", "none", "Reading values", "none");
    progress.SetError("AddObjects", Error::Of(ErrorKind::NotFound, "e"));
    ASSERT_TRUE(alone.AddExternalState(StateStruct{1, "from the script", "", ""}));
    // A log line is not a state: the marker must reach the file but not the observer.
    progress.LogInfo("marker");

    EXPECT_EQ(lines, (std::vector<std::string>{"  Generating... - Reading values",
                                               "  Finished with error: AddObjects: e", "  from the script"}));
    std::ifstream in(dir_ / "alone.log");
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find(R"x("msg":"Error AddObjects: e (not found)"})x"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("msg":"marker"})"), std::string::npos) << log;
}

// The expected text uses the same FormatClock on the same instant, so the result does not depend
// on when the test runs. An empty error adds no colon, and InfoStatus is not printed.
TEST(StateLine, ClockMessageAndError) {
    const int64_t at = UnixMillis(Now());
    const std::string clock = FormatClock(TimePoint(std::chrono::milliseconds(at)));
    EXPECT_EQ(StateLine(StateStruct{at, "Idle - -", "", ""}), clock + "  Idle - -");
    EXPECT_EQ(StateLine(StateStruct{at, "Warning", "a: b", "warning"}), clock + "  Warning: a: b");
}

TEST_F(ProgressReporterTest, LogErrorWithoutErrorWritesNothing) {
    Progress& progress = *reporter_;
    progress.LogError(std::nullopt);
    // Finding the marker shows that the log was being written, so the missing error line is not
    // just the result of an empty file.
    progress.LogInfo("marker");
    auto log = LogText();
    EXPECT_EQ(log.find(R"("level":"error")"), std::string::npos);
    EXPECT_NE(log.find("marker"), std::string::npos);
}

}  // namespace
}  // namespace kodrun::framework
