// The project connection over a loopback HTTP stand-in.
#include <gtest/gtest.h>

#include "fake_http_server.hpp"
#include "common/progress_recorder.hpp"
#include "dms/dms_project.hpp"

namespace kodrun::dms {
namespace {

using test_support::FakeHttpServer;
using test_support::FakeRequest;
using test_support::FakeResponse;

Project ProjectAt(const FakeHttpServer& server) {
    Project project;
    project.Whois = "KodrunX";
    project.ProjectPath = "System:Project";
    project.HTTPEndpoint = server.BaseUrl() + "/json_data";
    project.TimeLimit = std::chrono::seconds(20);
    return project;
}

FakeHttpServer::Handler Answer(std::string body, int status = 200) {
    return [body, status](const FakeRequest&) { return FakeResponse{status, body, false}; };
}

TEST(DmsProject, GetProjectPostsOneReadAndTakesTheTextValue) {
    FakeHttpServer server(
        Answer(R"({"get":[{"code":"ok","path":"System:Project","value":"C:\\Plants\\Hall7"}]})"));
    Project project = ProjectAt(server);
    auto read = project.GetProject();
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(project.ProjectDir, "C:\\Plants\\Hall7");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/json_data");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(
        requests[0].body,
        R"({"whois":"KodrunX","user":"KodrunX","get":[{"path":"System:Project","showExtInfos":null}]})");
}

TEST(DmsProject, GetProjectAnswers) {
    struct Case {
        const char* body;
        bool ok;
        const char* error;
    };
    const std::vector<Case> cases = {
        {R"({"get":[{"code":"ok","value":5}]})", false, "wrong type in response value"},
        {R"({"get":[{"code":"error","message":"not found","value":null}]})", false,
         "wrong type in response value"},
        {R"({"get":[]})", true, ""},
        {"{}", true, ""},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        FakeHttpServer server(Answer(c.body));
        Project project = ProjectAt(server);
        auto read = project.Run();
        EXPECT_EQ(read.has_value(), c.ok) << c.body;
        if (!read) {
            EXPECT_EQ(read.error().text, c.error) << c.body;
        }
        EXPECT_EQ(project.ProjectDir, "") << c.body;
    }
}

TEST(DmsProject, UndecodableAnswerGivesEmptyResponseNotedAtDebugLevel) {
    FakeHttpServer server(Answer("<html>proxy error</html>", 502));
    ProgressRecorder progress;
    Project project = ProjectAt(server);
    project.Reporter = &progress;
    auto response = project.Send(Request{});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_TRUE(response->Get.empty());
    const auto debug = progress.OfKind("debug");
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0].text.rfind("dms answer (http status 502) not decoded: body is not JSON", 0), 0u)
        << debug[0].text;

    // A readable answer leaves no debug line, whatever its status.
    server.SetHandler(Answer(R"({"get":[{"code":"ok","path":"A","value":1}]})", 500));
    auto readable = project.Send(Request{});
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->Get.size(), 1u);
    EXPECT_EQ(progress.OfKind("debug").size(), 1u);
}

TEST(DmsProject, TransportFailuresAreErrors) {
    std::string closed_endpoint;
    {
        FakeHttpServer gone(Answer("{}"));
        closed_endpoint = gone.BaseUrl() + "/json_data";
    }
    Project refused;
    refused.HTTPEndpoint = closed_endpoint;
    EXPECT_FALSE(refused.Send(Request{}));
    EXPECT_FALSE(refused.GetProject());

    // A DMS that never answers is given up after the time limit.
    FakeHttpServer hung([](const FakeRequest&) { return FakeResponse{200, "", true}; });
    Project slow = ProjectAt(hung);
    slow.TimeLimit = std::chrono::milliseconds(300);
    EXPECT_FALSE(slow.Send(Request{}));
}

}  // namespace
}  // namespace kodrun::dms
