// The stand-in over HTTP, as the service's own DMS connection sees it.
#include <gtest/gtest.h>

#include "common/http_client.hpp"
#include "dms/dms_project.hpp"
#include "kodrunx-dms-sim/http_server.hpp"
#include "kodrunx-dms-sim/json_data_endpoint.hpp"
#include "sim_fixture.hpp"

namespace kodrun::dmssim {
namespace {

using namespace test;

// The endpoint works on the simulator and the log, and the server's handler captures this object.
// Members are destroyed in reverse order, so the server goes before what its handler uses. Keep
// the server declared after them, and do not move an instance once it is built.
struct RunningStandIn {
    explicit RunningStandIn(const TempFolder& folder, size_t page_limit = 0)
        : simulator(LoadDemo(), page_limit),
          log(RequestLog::Open(folder / "requests.log").value()),
          endpoint(simulator, log.get(), folder / "saved.json") {
        // Port 0 lets the system pick a free port, so test runs side by side do not collide; the
        // URL below is built from the port the server reports.
        auto started = HttpServer::Start("127.0.0.1", 0, "/json_data",
                                         [this](const std::string& body) { return endpoint.Post(body); });
        EXPECT_TRUE(started) << started.error().text;
        // A constructor cannot use ASSERT, so a failed start leaves the server null and the tests
        // check it before they send anything.
        if (started) server = std::move(*started);
        url = "http://127.0.0.1:" + std::to_string(server ? server->Port() : 0);
    }

    static Plant LoadDemo() {
        auto plant = Plant::Load(kDemoPlant);
        EXPECT_TRUE(plant) << plant.error().text;
        return plant ? std::move(*plant) : Plant();
    }

    // ProjectPath names the point that GetProject reads to fill ProjectDir.
    dms::Project Connection() const {
        dms::Project project;
        project.Whois = "KodrunX";
        project.ProjectPath = "System:Project";
        project.HTTPEndpoint = url + "/json_data";
        project.TimeLimit = std::chrono::seconds(20);
        return project;
    }

    Simulator simulator;
    std::unique_ptr<RequestLog> log;
    JsonDataEndpoint endpoint;
    std::unique_ptr<HttpServer> server;
    std::string url;
};

// The index counts from zero, while the logged seq starts at 1. The file is read anew on each
// call, so lines written since the last call are seen. A missing line records a failure and gives
// a null value.
Json LogLine(const TempFolder& folder, size_t index) {
    const auto lines = Lines(ReadAll(folder / "requests.log"));
    EXPECT_GT(lines.size(), index);
    return lines.size() > index ? Json::parse(lines[index]) : Json();
}

TEST(StandInOverHttp, ServesTheProjectFolderPagesAndWritesAndLogsEachRequest) {
    TempFolder folder;
    RunningStandIn stand_in(folder, 4);
    ASSERT_TRUE(stand_in.server);
    dms::Project project = stand_in.Connection();
    ASSERT_TRUE(project.GetProject());
    EXPECT_EQ(project.ProjectDir, "C:\\Projects\\DemoPlant");

    dms::Request query;
    dms::ReqGet read = QueryRead("PLC1", "^(?!(BMO|System)).*(:OBJECT|:Vers_)", Json::array({"name"}));
    // Far above the simulator's page limit of 4, so the smaller limit decides and four results
    // come back.
    read.Query->Limit = 100000;
    read.Query->Offset = 0;
    query.AddGet({read});
    auto page = project.Send(query);
    ASSERT_TRUE(page) << page.error().text;
    ASSERT_EQ(page->Get.size(), 4u);
    EXPECT_EQ(page->Get[0].Path, "PLC1:Heating:Pump1:OBJECT");
    EXPECT_EQ(page->Get[0].ExtInfos, (Json{{"name", "Heating circuit pump 1"}}));
    // The last result of a cut page tells where the next one starts: offset 0 plus 4 results gives
    // 4.
    EXPECT_EQ(page->Get[3].NextOffset, 4.0);

    dms::Request write;
    dms::ReqSet set;
    set.Path = "PLC1:Heating:Pump1:Mode";
    set.Value = 2;
    set.Type = "int";
    write.AddSet({set});
    auto written = project.Send(write);
    ASSERT_TRUE(written) << written.error().text;
    ASSERT_EQ(written->Set.size(), 1u);
    EXPECT_EQ(written->Set[0].Code, "ok");
    // The plant is loaded right after the answer, so the save has to be complete before the
    // endpoint replies.
    auto saved = Plant::Load(folder / "saved.json");
    ASSERT_TRUE(saved) << saved.error().text;
    EXPECT_EQ(saved->Find("PLC1:Heating:Pump1:Mode")->Value, 2);

    const Json first = LogLine(folder, 0);
    EXPECT_EQ(first["seq"], 1);
    // Comparing the dumped text also pins the order of the keys, which comparing the values might
    // not.
    EXPECT_EQ(
        first["request"].dump(),
        R"({"whois":"KodrunX","user":"KodrunX","get":[{"path":"System:Project","showExtInfos":null}]})");
    EXPECT_EQ(first["results"], (Json{{"get", 1}, {"set", 0}, {"notOk", 0}}));
    EXPECT_EQ(LogLine(folder, 1)["request"]["get"][0]["query"]["regExPath"],
              "^(?!(BMO|System)).*(:OBJECT|:Vers_)");
    EXPECT_EQ(LogLine(folder, 2)["request"]["set"][0]["value"], 2);
}

// The cases run in table order, and the log checks after the loop depend on it.
TEST(StandInOverHttp, RefusesOtherPathsMethodsAndBodies) {
    TempFolder folder;
    RunningStandIn stand_in(folder);
    ASSERT_TRUE(stand_in.server);
    const auto limit = std::chrono::seconds(20);
    // Answers are compared by their beginning, because the JSON parser's own message follows "body
    // is not JSON". The case with 100000 open brackets has to be turned down by the nesting limit
    // of 64.
    const struct {
        bool post;
        std::string path;
        std::string body;
        long status;
        std::string answer_prefix;
    } cases[] = {
        {true, "/other", "{}", 404, "404 page not found"},
        {false, "/json_data", "", 405, "405 method not allowed"},
        {true, "/json_data", "nonsense", 400, R"({"error":"not a DMS request: body is not JSON)"},
        {true, "/json_data", R"({"get":[{"path":5}]})", 400,
         R"({"error":"not a DMS request: cannot read key 'get[0].path' as text"})"},
        {true, "/json_data", "{}", 200, "{}"},
        {true, "/json_data", R"({"get":)" + std::string(100000, '['), 400,
         R"({"error":"not a DMS request: dms request nests deeper than 64 levels"})"},
    };
    for (const auto& c : cases) {
        const std::string url = stand_in.url + c.path;
        auto answer = c.post ? HttpPost(url, c.body, {{"Content-Type", "application/json"}}, limit)
                             : HttpGet(url, {}, limit);
        ASSERT_TRUE(answer) << answer.error().text;
        EXPECT_EQ(answer->Status, c.status) << c.path << " " << c.body;
        EXPECT_EQ(answer->Body.substr(0, c.answer_prefix.size()), c.answer_prefix) << answer->Body;
    }
    // The "nonsense" body is the third case yet the first log line: the 404 and 405 answers before
    // it leave no entry. As it is not JSON, it is logged as plain text under "body".
    const Json refused = LogLine(folder, 0);
    EXPECT_EQ(refused["body"], "nonsense");
    EXPECT_EQ(refused["error"].get<std::string>().rfind("not a DMS request: ", 0), 0u);
    // This body is valid JSON but not a valid request, so it is logged in parsed form under
    // "request".
    EXPECT_EQ(LogLine(folder, 1)["request"], (Json{{"get", Json::array({{{"path", 5}}})}}));
}

}  // namespace
}  // namespace kodrun::dmssim
