// The state list from outside, over HTTP: posts stop at the list's byte limit with 507 while the memory the
// list holds stays within it, and the list's answer is written as the tree of states would write it.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/progress_reporter.hpp"
#include "test_client.hpp"

namespace kodrun::framework {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

class StateListTest : public ::testing::Test {
  protected:
    void Serve(size_t limit) {
        auto status_server = StatusServer::NewServer(test_support::LoopbackConfig("state-list"));
        ASSERT_TRUE(status_server) << status_server.error().text;
        status_server_ = std::move(*status_server);
        reporter_ = std::make_unique<Server>("KodrunX", status_server_.get());
        reporter_->LimitStateList(limit);
        auto v1 = reporter_->NewRouteGroup("/v1");
        v1.POST("/external/generate/state", [this](Context& ctx) { reporter_->PostState(ctx); });
        v1.GET("/external/generate/state", [this](Context& ctx) { reporter_->GetState(ctx); });
        running_ = std::make_unique<test_support::BackgroundServer>(status_server_->Server());
        ASSERT_TRUE(running_->WaitServing());
    }
    void TearDown() override {
        running_.reset();
        reporter_.reset();
    }

    Result<test_support::HttpReply> Post(const std::string& body) {
        return test_support::SendHttp("127.0.0.1", running_->Port(),
                                      {"POST", "/v1/external/generate/state", {}, body});
    }

    std::unique_ptr<StatusServer> status_server_;
    std::unique_ptr<Server> reporter_;
    std::unique_ptr<test_support::BackgroundServer> running_;
};

TEST_F(StateListTest, PostsBeyondTheByteLimitAreRefusedAndTheListStaysWithinIt) {
    constexpr size_t kLimit = 2 * 1024 * 1024;
    Serve(kLimit);
    const std::string body = json{{"Message", std::string(64 * 1024, 'm')}}.dump();
    // Clients at once, each posting until the list is full.
    std::atomic<int> accepted{0};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto reply = Post(body);
                if (reply && reply->status == 200) {
                    ++accepted;
                    continue;
                }
                if (!reply || reply->status != 507) ++unexpected;
                return;
            }
            ++unexpected;  // never refused
        });
    }
    for (auto& client : clients) client.join();
    EXPECT_EQ(unexpected.load(), 0);

    const size_t held = reporter_->StateListBytes();
    EXPECT_LE(held, kLimit);
    EXPECT_GT(held, kLimit - 2 * body.size()) << "refused before the list was full";
    EXPECT_EQ(reporter_->GetStates().size(), static_cast<size_t>(accepted.load()));

    auto full = Post(body);
    ASSERT_TRUE(full) << full.error().text;
    EXPECT_EQ(full->status, 507);
    EXPECT_EQ(full->Header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(
        json::parse(full->body)["error"].get<std::string>().rfind("the state list is full: it holds ", 0), 0u)
        << full->body;

    // The answer holds every state once, and no more text than the states themselves.
    auto listed = test_support::HttpGet("127.0.0.1", running_->Port(), "/v1/external/generate/state");
    ASSERT_TRUE(listed) << listed.error().text;
    EXPECT_EQ(listed->status, 200);
    EXPECT_EQ(json::parse(listed->body)["Result"].size(), static_cast<size_t>(accepted.load()));
    EXPECT_LE(listed->body.size(), kLimit);

    // A generation starts the list afresh and gives its memory back.
    reporter_->ResetStates();
    EXPECT_EQ(reporter_->StateListBytes(), 0u);
    auto after = Post(body);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

// The answer is written text by text, not built as a tree: it must read exactly as the tree would.
TEST_F(StateListTest, TheListAnswerReadsAsTheTreeOfStatesWould) {
    Serve(Server::kDefaultStateListBytes);
    auto empty = test_support::HttpGet("127.0.0.1", running_->Port(), "/v1/external/generate/state");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->body, R"({"Result":[]})");

    const std::vector<StateStruct> states = {
        {5, "posted", "", ""},
        {0, "", "only an error", ""},
        {7, "quotes \" and \\ and \n", "bytes that are no UTF-8: \xff\xfe", ""},
        {9, "Änderung µs", "", ""},
    };
    json tree = json::array();
    for (const auto& state : states) {
        ASSERT_TRUE(reporter_->AddExternalState(state));
        tree.push_back(StateToJson(state));
    }
    const std::string expected = json{{"Result", tree}}.dump(-1, ' ', false, json::error_handler_t::replace);
    EXPECT_EQ(reporter_->StatesJson(), expected);
    auto listed = test_support::HttpGet("127.0.0.1", running_->Port(), "/v1/external/generate/state");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->body, expected);
}

}  // namespace
}  // namespace kodrun::framework
