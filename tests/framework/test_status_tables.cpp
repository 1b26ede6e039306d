/*
 * Tests the status tables without a network: fake clients collect what they are sent, and a
 * recording callback collects what is published. Requests go in through HandleMessage and row
 * changes through ChangeRowValues. Table events reach clients later, batched per tick, so tests
 * wait for them with Next or NextText, while errors and published signals are checked right after
 * the call. Each read removes one message, so a test must consume the init messages before it
 * looks at the rows that follow.
 */
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/status_tables.hpp"

namespace kodrun::framework {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// A client that queues messages in memory. Emit may run on another thread than the test's, so
// mutex_ guards the queue and arrived_ wakes a waiting reader. The closed flag is atomic because
// it is read and set without that lock.
class FakeClient : public StatusClient {
  public:
    explicit FakeClient(std::string token) : token_(std::move(token)) {}
    const std::string& Token() const override { return token_; }
    void Emit(std::string message) override {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
        arrived_.notify_all();
    }
    void Close() override { closed = true; }
    bool Ended() const override { return closed; }

    // The next message as sent; fails the test after a generous bound.
    std::string NextText() {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, 5s, [&] { return !messages_.empty(); })) {
            ADD_FAILURE() << "no message for " << token_;
            // An empty object still parses, so Next returns normally and the test goes on to
            // report its own mismatches rather than throwing.
            return "{}";
        }
        auto text = messages_.front();
        messages_.pop_front();
        return text;
    }
    json Next() { return json::parse(NextText()); }
    size_t Pending() {
        std::lock_guard lock(mutex_);
        return messages_.size();
    }

    std::atomic<bool> closed{false};

  private:
    std::string token_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::string> messages_;
};

// One call of the publish callback. The payload keeps its type, so a test must any_cast to exactly
// that type or the cast throws.
struct Published {
    std::string topic;
    std::any payload;
};

// Holds tables with one static and one non-static status registered, and records each publication
// under the mutex.
class StatusTablesTest : public ::testing::Test {
  protected:
    StatusTablesTest()
        : tables([this](const std::string& topic, std::any payload) {
              std::lock_guard lock(mutex);
              published.push_back({topic, std::move(payload)});
          }) {
        tables.RegisterStatus("", "KodrunX", {"Status", "Information"}, true);
        tables.RegisterStatus("generator", "Generator", {"Timestamp", "Message", "Error"}, false);
    }

    static std::vector<Cell> TextCell(const std::string& text) {
        // The cell belongs to column 1 but is the first in its list, so tests find it at cells[0],
        // which is a position and not the column index.
        return {Cell{1, "string", "none", {Content{text, ""}}}};
    }

    // The mutex and the list are declared before the tables whose callback uses them: members are
    // destroyed in reverse order, so both outlive the tables.
    std::mutex mutex;
    std::vector<Published> published;
    StatusTables tables;
};

TEST_F(StatusTablesTest, SubscribeSendsInitAndAsksProducerForRows) {
    auto client = std::make_shared<FakeClient>("t1");
    tables.HandleMessage(client, R"({"command":"subscribe","statusId":""})");
    // Compared as raw text, not as parsed JSON, so the order of the keys is pinned too.
    EXPECT_EQ(client->NextText(),
              R"({"events":[{"event":"init","statusId":"","statusTitle":"KodrunX","isStatic":true,)"
              R"("columnHeaders":[{"title":"Status","index":0},{"title":"Information","index":1}]}]})");
    std::lock_guard lock(mutex);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].topic, "sigInitAllCells");
    EXPECT_EQ(std::any_cast<std::string>(published[0].payload), "");
    EXPECT_TRUE(tables.IsStatusSubscribed(""));
    EXPECT_EQ(tables.GetSubscriptionCount(), 1u);
}

// Covers an unregistered status, an unknown command, and input that is not JSON or has the wrong
// shape: "[1,2]" is valid JSON but still reported as a parse error.
TEST_F(StatusTablesTest, ErrorsGoToTheOneClientAtOnce) {
    struct Case {
        const char* request;
        const char* message_start;
    };
    const Case cases[] = {
        {R"({"command":"subscribe","statusId":"nope"})", "Invalid statusId 'nope'"},
        {R"({"command":"unsubscribe","statusId":""})", "Unknown command unsubscribe"},
        {R"(not json)", "Parse error "},
        {R"([1,2])", "Parse error "},
        {R"({"command":5})", "Parse error "},
    };
    for (const auto& c : cases) {
        auto client = std::make_shared<FakeClient>("x");
        tables.HandleMessage(client, c.request);
        // Checked without waiting, so the error must have been sent before HandleMessage returned
        // and not on a later tick.
        ASSERT_EQ(client->Pending(), 1u) << c.request;
        auto events = client->Next()["events"];
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["event"], "error");
        // rfind with position 0 can match only at the start, so this is a prefix test that leaves
        // the parser's own wording open.
        EXPECT_EQ(events[0]["message"].get<std::string>().rfind(c.message_start, 0), 0u) << events[0];
    }
    EXPECT_EQ(tables.GetSubscriptionCount(), 0u);
}

TEST_F(StatusTablesTest, RowChangesWithinOneTickArriveInOneMessageInOrder) {
    // A tick of 200 ms leaves time for the subscription and both changes to fall into the same
    // tick, giving one message with three events: init, first, second.
    StatusTables slow([](const std::string&, std::any) {}, 200ms);
    slow.RegisterStatus("generator", "Generator", {"Timestamp", "Message", "Error"}, false);
    auto client = std::make_shared<FakeClient>("t1");
    slow.HandleMessage(client, R"({"command":"subscribe","statusId":"generator"})");
    slow.ChangeRowValues("generator", "", TextCell("first"));
    slow.ChangeRowValues("generator", "", TextCell("second"));
    auto events = client->Next()["events"];
    ASSERT_EQ(events.size(), 3u) << events;
    EXPECT_EQ(events[0]["event"], "init");
    EXPECT_EQ(events[1]["rows"][0]["cells"][0]["content"], "first");
    EXPECT_EQ(events[2]["rows"][0]["cells"][0]["content"], "second");
}

TEST_F(StatusTablesTest, CellEncoding) {
    auto client = std::make_shared<FakeClient>("t1");
    tables.HandleMessage(client, R"({"command":"subscribe","statusId":""})");
    client->Next();
    // The cells go out in the order given (3, 2, 0), not sorted by column. The first turns its
    // content into options and shows "Select", the number stays a JSON number, and the cell
    // without content gets an empty string.
    tables.ChangeRowValues("", "KodrunX",
                           {Cell{3, "subStates", "none", {Content{"Show process output", "generator"}}},
                            Cell{2, "timestamp", "none", {Content{1234, ""}}}, Cell{0, "string", "ok", {}}});
    EXPECT_EQ(client->NextText(),
              R"({"events":[{"event":"rows","statusId":"","rows":[{"rowId":"KodrunX","cells":[)"
              R"({"columnIndex":3,"format":"subStates","status":"none","options":)"
              R"([{"text":"Show process output","id":"generator"}],"content":"Select"},)"
              R"({"columnIndex":2,"format":"timestamp","status":"none","options":null,"content":1234},)"
              R"({"columnIndex":0,"format":"string","status":"ok","options":null,"content":""}]}]}]})");
}

TEST_F(StatusTablesTest, UnwatchedRowsAreDroppedAndDisconnectEndsTheTable) {
    tables.ChangeRowValues("generator", "", TextCell("lost"));
    auto first = std::make_shared<FakeClient>("a");
    auto second = std::make_shared<FakeClient>("b");
    tables.HandleMessage(first, R"({"command":"subscribe","statusId":"generator"})");
    EXPECT_EQ(first->Next()["events"].size(), 1u);  // init only: the earlier row was lost
    tables.HandleMessage(second, R"({"command":"subscribe","statusId":"generator"})");
    EXPECT_EQ(first->Next()["events"][0]["event"], "init");  // the second init reaches every subscriber
    // Takes the second client's own init off its queue, so that its next message is the row sent
    // after the first client has left.
    second->Next();

    tables.Disconnect("a");
    EXPECT_TRUE(first->closed);
    tables.ChangeRowValues("generator", "", TextCell("only b"));
    EXPECT_EQ(second->Next()["events"][0]["rows"][0]["cells"][0]["content"], "only b");
    tables.Disconnect("b");
    // The table counts as unsubscribed once its last client is gone.
    EXPECT_FALSE(tables.IsStatusSubscribed("generator"));
    tables.Disconnect("b");  // harmless

    // A new subscriber starts a new polling task.
    auto third = std::make_shared<FakeClient>("c");
    tables.HandleMessage(third, R"({"command":"subscribe","statusId":"generator"})");
    auto events = third->Next()["events"];
    // Just the init: nothing from the earlier subscribers' rows is replayed to the newcomer.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "init");
}

TEST_F(StatusTablesTest, ClientOfTwoTablesLeavesBoth) {
    auto client = std::make_shared<FakeClient>("a");
    tables.HandleMessage(client, R"({"command":"subscribe","statusId":""})");
    tables.HandleMessage(client, R"({"command":"subscribe","statusId":"generator"})");
    // Subscriptions are counted per client and table, so one client on two tables counts twice,
    // and a single Disconnect removes both.
    EXPECT_EQ(tables.GetSubscriptionCount(), 2u);
    tables.Disconnect("a");
    EXPECT_EQ(tables.GetSubscriptionCount(), 0u);
}

TEST_F(StatusTablesTest, EndedClientIsDroppedEvenWithoutItsDisconnect) {
    auto client = std::make_shared<FakeClient>("a");
    tables.HandleMessage(client, R"({"command":"subscribe","statusId":"generator"})");
    client->Next();
    client->closed = true;  // its "disconnected" event was lost
    tables.ChangeRowValues("generator", "", TextCell("x"));
    // The ended client is not dropped within the call itself, so this polls for about five seconds
    // at most.
    for (int i = 0; i < 500 && tables.IsStatusSubscribed("generator"); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(tables.IsStatusSubscribed("generator"));
}

TEST_F(StatusTablesTest, ActionIsPublished) {
    auto client = std::make_shared<FakeClient>("a");
    tables.HandleMessage(client, R"({"command":"action","statusId":"s","actionId":"go"})");
    std::lock_guard lock(mutex);
    // The status "s" was never registered, yet the action is published: its ids are passed on
    // unchecked, and before HandleMessage returns.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].topic, "sigAction");
    auto signal = std::any_cast<ActionSignal>(published[0].payload);
    EXPECT_EQ(signal.StatusId, "s");
    EXPECT_EQ(signal.ActionId, "go");
}

}  // namespace
}  // namespace kodrun::framework
