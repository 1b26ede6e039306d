// The project connection over a loopback HTTP stand-in.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/progress_recorder.hpp"
#include "dms/dms_project.hpp"
#include "fake_http_server.hpp"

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
    // Long enough that a loopback answer does not run into it; the time limit test sets its own
    // short value.
    project.TimeLimit = std::chrono::seconds(20);
    return project;
}

FakeHttpServer::Handler Answer(std::string body, int status = 200) {
    // Body and status are captured by copy, because the server calls the handler after this
    // function has returned.
    return [body, status](const FakeRequest&) { return FakeResponse{status, body, false}; };
}

TEST(DmsProject, GetProjectPostsOneReadAndTakesTheTextValue) {
    // In the raw literal the doubled backslashes are JSON escapes, and in the expectation below
    // they are C++ escapes. Both stand for single ones.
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
    // Compared as text, so the order of the keys counts too. The project sets no user of its own,
    // and the request sends the Whois name in its place.
    EXPECT_EQ(
        requests[0].body,
        R"({"whois":"KodrunX","user":"KodrunX","get":[{"path":"System:Project","showExtInfos":null}]})");
}

TEST(DmsProject, GetProjectAnswers) {
    struct Case {
        std::string body;
        bool ok;
        const char* error;  // a part of the error text
    };
    // A DMS error entry fails through its null value, with the same text as a number would. An
    // answer with no entries is a success that leaves the directory empty, so callers can't take
    // success as proof of a directory.
    const std::vector<Case> cases = {
        {R"({"get":[{"code":"ok","value":5}]})", false, "wrong type in response value"},
        {R"({"get":[{"code":"error","message":"not found","value":null}]})", false,
         "wrong type in response value"},
        {R"({"get":[]})", true, ""},
        {"{}", true, ""},
        // Not a DMS answer: the project read fails at once, naming the endpoint.
        {"", false, "/json_data gave no dms answer: empty body"},
        {"<html>proxy</html>", false, "/json_data gave no dms answer: body is not JSON"},
        {R"({"get":5})", false, "/json_data gave no dms answer: cannot read key 'get'"},
        {std::string(100000, '[') + std::string(100000, ']'), false,
         "gave no dms answer: dms answer nests deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        FakeHttpServer server(Answer(c.body));
        Project project = ProjectAt(server);
        auto read = project.Run();
        // Shortened for the failure messages, as one body is 200000 characters long.
        const std::string shown = c.body.substr(0, 40);
        EXPECT_EQ(read.has_value(), c.ok) << shown;
        if (!read) {
            EXPECT_NE(read.error().text.find(c.error), std::string::npos)
                << shown << ": " << read.error().text;
        }
        // Holds for the failed and the empty answers alike: ProjectDir is set only from a text
        // value.
        EXPECT_EQ(project.ProjectDir, "") << shown;
    }
}

TEST(DmsProject, FailureStatusIsAnErrorNamingIt) {
    for (const int status : {500, 502, 404}) {
        // The body is a good answer, so the status alone must cause the failure.
        FakeHttpServer server(Answer(R"({"get":[{"code":"ok","path":"A","value":"x"}]})", status));
        Project project = ProjectAt(server);
        auto sent = project.Send(Request{});
        ASSERT_FALSE(sent) << status;
        EXPECT_EQ(sent.error().text,
                  fmt::format("dms at {}/json_data answered with http status {}", server.BaseUrl(), status));
        EXPECT_EQ(sent.error().kind, ErrorKind::Remote);
        EXPECT_FALSE(project.GetProject()) << status;
    }
}

TEST(DmsProject, UndecodableAnswerGivesEmptyResponseNotedAtDebugLevel) {
    FakeHttpServer server(Answer("<html>proxy error</html>"));
    // The project keeps a plain pointer to this recorder. Declared before the project, it is
    // destroyed after it.
    ProgressRecorder progress;
    Project project = ProjectAt(server);
    project.Reporter = &progress;
    auto response = project.Send(Request{});
    // Send treats an unreadable body as an empty answer, where GetProject fails on the same body.
    // Its callers have to look at Undecoded to tell this from an answer without entries.
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_TRUE(response->Get.empty());
    auto debug = progress.OfKind("debug");
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0].text.rfind("dms answer not decoded: body is not JSON", 0), 0u) << debug[0].text;

    // Nested too deep is not read at all.
    server.SetHandler(Answer(std::string(100000, '{')));
    // The server and recorder stay the same and only the handler changes, so the debug lines add
    // up: one so far, two after this call.
    auto deep = project.Send(Request{});
    ASSERT_TRUE(deep) << deep.error().text;
    EXPECT_TRUE(deep->Get.empty());
    EXPECT_EQ(deep->Undecoded, "dms answer nests deeper than 64 levels");
    debug = progress.OfKind("debug");
    ASSERT_EQ(debug.size(), 2u);
    EXPECT_EQ(debug[1].text, "dms answer not decoded: dms answer nests deeper than 64 levels");

    // A readable answer leaves no debug line.
    server.SetHandler(Answer(R"({"get":[{"code":"ok","path":"A","value":1}]})"));
    auto readable = project.Send(Request{});
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->Get.size(), 1u);
    EXPECT_FALSE(readable->Undecoded);
    // Still two, so the readable answer added none.
    EXPECT_EQ(progress.OfKind("debug").size(), 2u);
}

TEST(DmsProject, TransportFailuresAreErrors) {
    std::string closed_endpoint;
    {
        // The server lives only inside this block. Its address is kept after it has gone, so the
        // next connection finds no listener there.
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
    // Must be set before sending; with the usual 20 seconds the test would wait that long.
    slow.TimeLimit = std::chrono::milliseconds(300);
    EXPECT_FALSE(slow.Send(Request{}));
}

}  // namespace
}  // namespace kodrun::dms
