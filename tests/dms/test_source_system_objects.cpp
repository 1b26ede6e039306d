// Opening the DMS project and finding the plant objects, against a small DMS on loopback.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/progress_recorder.hpp"
#include "common/yaml_read.hpp"
#include "dms/source_system.hpp"
#include "test_source_system_dms.hpp"

namespace kodrun::dms {
namespace {

using test_dms::Json;
using test_dms::PlantDms;
using Entry = ProgressRecorder::Entry;

constexpr auto kTestTimeLimit = std::chrono::seconds(20);

catalogue::PLCLibs Catalogue() {
    catalogue::PLCLibs libs;
    for (const char* version : {"1.0.5", "1.1.0"}) {
        for (const char* type : {"Pump", "Valve"}) {
            const std::string yaml_text = std::string("general: {name: ") + type + ", type: FB_" + type +
                                          "}\ninputs: [{name: Cmd_On, type: {baseType: BOOL}}]\n";
            auto lib = yaml::Decode<catalogue::PLCLib>(yaml_text, "lib.yaml", catalogue::DecodePLCLib);
            EXPECT_TRUE(lib) << lib.error().text;
            libs.AddLibVersion(version)[type] = lib ? *lib : catalogue::PLCLib{};
        }
    }
    return libs;
}

const std::vector<catalogue::Application> kPlc1 = {{"PLC1", ""}};

std::vector<std::string> PathsOf(const DMSObjects& objects) {
    std::vector<std::string> paths;
    for (const auto& [key, list] : objects.Items) {
        for (const DMSObjectPtr& object : list.Objects) paths.push_back(object->Path);
    }
    return paths;
}

// A canned DMS: the project read is answered, every other request gets `body`.
test_support::FakeHttpServer::Handler Canned(std::string body) {
    return [body](const test_support::FakeRequest& request) {
        if (request.body.find("System:Project") != std::string::npos) {
            return test_support::FakeResponse{200, R"({"get":[{"code":"ok","value":"C:\\P\\X"}]})", false};
        }
        return test_support::FakeResponse{200, body, false};
    };
}

TEST(SourceSystemInit, OpensTheProjectAndNamesItsFolder) {
    PlantDms dms;
    ProgressRecorder progress;
    SourceSystemHandler reader(progress, kTestTimeLimit);
    ASSERT_TRUE(reader.Init(dms.Source()));
    EXPECT_EQ(reader.ProjectName(), "Hall7");
    EXPECT_EQ(reader.Connection().HTTPEndpoint, dms.Endpoint());
    ASSERT_EQ(dms.Server().Requests().size(), 1u);
    EXPECT_EQ(
        dms.Server().Requests()[0].body,
        R"({"whois":"KodrunX","user":"KodrunX","get":[{"path":"System:Project","showExtInfos":null}]})");
    EXPECT_EQ(progress.OfKind("info"), (std::vector<Entry>{{"info", "dms endpoint " + dms.Endpoint(), ""}}));

    // Credentials in the endpoint stay out of the log.
    const std::string with_user =
        "http://reader:s3cret@127.0.0.1:" + std::to_string(dms.Server().Port()) + "/json_data";
    ASSERT_TRUE(reader.Init({"", with_user}));
    EXPECT_EQ(progress.OfKind("info").back().text, "dms endpoint " + dms.Endpoint());
}

TEST(SourceSystemInit, ProjectNameIsTheFoldersLastElement) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\Plants\\Hall7", "Hall7"},
        {"/srv/plants/hall7/", "hall7"},
        {"Hall7", "Hall7"},
        {"C:\\Plants\\Hall 7\\\\", "Hall 7"},
        {"", "."},
        {"///", "/"},
        {"\\", "/"},
        {"C:", "C:"},
    };
    for (const auto& [folder, name] : cases) EXPECT_EQ(ProjectNameFromFolder(folder), name) << folder;
}

TEST(SourceSystemInit, FailuresAreErrorsAndLeaveNothingOfTheLastGeneration) {
    ProgressRecorder progress;
    SourceSystemHandler reader(progress, kTestTimeLimit);
    std::string closed_endpoint;
    {
        PlantDms dms;
        dms.PutObject("PLC1:Area:Pump1", "Pump", "1.0.5", "Heating");
        ASSERT_TRUE(reader.Init(dms.Source()));
        auto objects = reader.GetOBJECTs(Catalogue(), "", 0, kPlc1);
        ASSERT_TRUE(objects);
        ASSERT_EQ(PathsOf(*objects).size(), 1u);
        closed_endpoint = dms.Endpoint();
    }
    auto down = reader.Init({"", closed_endpoint});
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error().text.rfind("Post \"" + closed_endpoint + "\"", 0), 0u) << down.error().text;
    EXPECT_EQ(reader.ProjectName(), "");

    PlantDms numbered;
    numbered.Put("System:Project", 5);
    EXPECT_EQ(reader.Init(numbered.Source()).error().text, "wrong type in response value");
}

TEST(SourceSystemInit, EmptyEndpointGoesToTheDefaultEndpoint) {
    ProgressRecorder progress;
    EXPECT_EQ(SourceSystemHandler(progress).DefaultEndpoint(), "http://127.0.0.1:9020/json_data");

    test_support::FakeHttpServer default_dms(Canned("{}"));
    const std::string endpoint = default_dms.BaseUrl() + "/json_data";
    SourceSystemHandler reader(progress, kTestTimeLimit);
    reader.SetDefaultEndpoint(endpoint);
    ASSERT_TRUE(reader.Init({"", ""}));
    EXPECT_EQ(reader.Connection().HTTPEndpoint, endpoint);
    ASSERT_EQ(default_dms.Requests().size(), 1u);
    EXPECT_EQ(default_dms.Requests()[0].target, "/json_data");
    EXPECT_EQ(reader.ProjectName(), "X");
}

TEST(SourceSystemObjects, SendsTheExactQueriesAndKeepsDeclaredObjects) {
    PlantDms dms;
    dms.PutObject("PLC1:Area:Pump1", "Pump", "1.0.5", "Heating", "Pump 1");
    dms.PutObject("=PLC2:Hall:Valve1", "Valve", "1.1.0", "Air", "Valve 1");
    // Library objects and system points are no plant objects.
    dms.PutObject("BMO:Lib:Pump", "Pump", "1.0.5", "Lib");
    dms.Put("System:Tasks:Program", "Sys");
    ProgressRecorder progress;
    SourceSystemHandler reader(progress, kTestTimeLimit);
    ASSERT_TRUE(reader.Init(dms.Source()));

    auto objects = reader.GetOBJECTs(Catalogue(), "", 0, {{"PLC1", ""}, {"PLC2", "="}});
    ASSERT_TRUE(objects) << objects.error().text;
    const auto requests = dms.Server().Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(
        requests[1].body,
        R"json({"get":[{"path":"PLC1","showExtInfos":["name"],"query":{"regExPath":"^(?!(BMO|System))[\\s\\S]*(:OBJECT|:Vers_)","maxDepth":0,"limit":100000,"offset":0}}]})json");
    EXPECT_EQ(Json::parse(requests[2].body)["get"][0]["path"], "=PLC2");
    EXPECT_EQ(
        requests[3].body,
        R"json({"get":[{"path":"","showExtInfos":null,"query":{"regExPath":"^(?!(BMO|System))[\\s\\S]*:Program","maxDepth":0,"limit":100000,"offset":0}}]})json");

    EXPECT_EQ(PathsOf(*objects), (std::vector<std::string>{"=PLC2:Hall:Valve1", "PLC1:Area:Pump1"}));
    const DMSObjectPtr pump = objects->GetObject("PLC1:Area:Pump1");
    EXPECT_EQ(pump->PLCName, "PLC1");
    EXPECT_EQ(pump->Delimiter, "");
    EXPECT_EQ(pump->Name, "Pump");
    EXPECT_EQ(pump->Description, "Pump 1");
    EXPECT_EQ(pump->Version, "1.0.5");
    EXPECT_EQ(pump->Program, "Heating");
    EXPECT_EQ(pump->Type, "");  // set once the values are read
    const DMSObjectPtr valve = objects->GetObject("=PLC2:Hall:Valve1");
    EXPECT_EQ(valve->PLCName, "PLC2");
    EXPECT_EQ(valve->Delimiter, "=");
    EXPECT_EQ(valve->Program, "Air");
    EXPECT_TRUE(progress.OfKind("warning").empty());

    // A value pattern goes into the query as it is.
    ASSERT_TRUE(reader.Init(dms.Source()));
    ASSERT_TRUE(reader.GetOBJECTs(Catalogue(), "^(Pump|1\\.0\\.5)$", 0, kPlc1));
    EXPECT_EQ(Json::parse(dms.Server().Requests()[5].body)["get"][0]["query"]["regExValue"],
              "^(Pump|1\\.0\\.5)$");
}

TEST(SourceSystemObjects, ObjectsWithMissingOrUnknownPointsAreWarnedAboutAndLeftOut) {
    PlantDms dms;
    dms.PutObject("PLC1:Area:A1", "Pump", "1.0.5", "Heating");
    dms.Put("PLC1:Area:A1:Vers_Old", "0.9");  // picked up by the pattern, not an object's point
    dms.PutObject("PLC1:Area:B1", "Pump", "1.0.5", "Heating");
    dms.Remove("PLC1:Area:B1:Vers_");
    dms.PutObject("PLC1:Area:C1", "Pump", "1.2.0", "Heating");
    dms.PutObject("PLC1:Area:D1", "Motor", "1.0.5", "Heating");
    dms.PutObject("PLC1:Area:D2", "Motor", "1.0.5", "Heating");
    dms.PutObject("PLC1:Area:E1", "Pump", "1.0.5", "Heating");
    dms.Remove("PLC1:Area:E1:OBJECT");
    dms.PutObject("PLC1:Area:F1", "Pump", "1.0.5");
    dms.Put("PLC1:Area:F1:Vers_", 1.5);
    dms.PutObject("PLC1:Area:G1", "Pump", "1.0.5", "Heating");
    dms.PutObject("PLC1:Area:H1", "Pump", "1.0.5");  // no program point
    dms.PutObject("PLC1:Area:I1", "Pump", "1.0.5");
    dms.Put("PLC1:Area:I1:Program", 5);
    dms.PutObject("PLC1:Area:Z9", "Pump", "1.0.5");
    dms.Remove("PLC1:Area:Z9:Vers_");  // the odd last result
    dms.PutObject("PLC2:Area:M1", "Motor", "1.0.5", "Heating");
    ProgressRecorder progress;
    SourceSystemHandler reader(progress, kTestTimeLimit);
    ASSERT_TRUE(reader.Init(dms.Source()));

    auto objects = reader.GetOBJECTs(Catalogue(), "", 0, {{"PLC1", ""}, {"PLC2", ""}});
    ASSERT_TRUE(objects) << objects.error().text;
    EXPECT_EQ(PathsOf(*objects),
              (std::vector<std::string>{"PLC1:Area:A1", "PLC1:Area:G1", "PLC1:Area:H1", "PLC1:Area:I1"}));
    const std::string step = "SourceSystem.GetOBJECTs";
    EXPECT_EQ(progress.OfKind("warning"),
              (std::vector<Entry>{
                  {"warning", step, "datapoint 'Vers_' not found in path 'PLC1:Area:B1'"},
                  {"warning", step, "library version '1.2.0' not found path: 'PLC1:Area:C1'"},
                  {"warning", step, "datapoint 'OBJECT' not found in path 'PLC1:Area:E1'"},
                  {"warning", step, "wrong datatyp 'double' not in path 'PLC1:Area:F1:Vers_' must be string"},
                  {"warning", step, "datapoint 'Vers_' not found in path 'PLC1:Area:Z9'"},
                  {"warning", step, "datapoint 'PLC1:Area:I1:Program' type 'float' is not a text"},
              }));
    // Once per type and application.
    EXPECT_EQ(progress.OfKind("info"),
              (std::vector<Entry>{{"info", "dms endpoint " + dms.Endpoint(), ""},
                                  {"info", "no config file found for OBJECT 'Motor'", ""},
                                  {"info", "no config file found for OBJECT 'Motor'", ""}}));
    EXPECT_EQ(objects->GetObject("PLC1:Area:G1")->Program, "Heating");
    EXPECT_FALSE(objects->GetObject("PLC1:Area:H1")->Program);
    EXPECT_FALSE(objects->GetObject("PLC1:Area:I1")->Program);
}

TEST(SourceSystemObjects, ObjectBelowTheApplicationRootFailsTheReadingAtItsEnd) {
    PlantDms dms;
    dms.PutObject("PLC1:Pump1", "Pump", "1.0.5", "Heating");
    dms.PutObject("PLC1:Area:Pump2", "Pump", "1.0.5", "Heating");
    dms.PutObject("PLC2:Area:Pump3", "Pump", "1.0.5", "Heating");
    ProgressRecorder progress;
    SourceSystemHandler reader(progress, kTestTimeLimit);
    ASSERT_TRUE(reader.Init(dms.Source()));

    auto objects = reader.GetOBJECTs(Catalogue(), "", 0, {{"PLC1", ""}, {"PLC2", ""}});
    ASSERT_FALSE(objects);
    EXPECT_EQ(objects.error().text, "one or more paths are too short");
    EXPECT_EQ(progress.OfKind("uerror"),
              (std::vector<Entry>{{"uerror", "SourceSystem.GetOBJECTs",
                                   "path 'PLC1:Pump1' is to short has to be in one more subpath"}}));
    // The reading went on to its end: every application read, then the programs.
    const auto bodies = dms.Requests();
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies.back()["get"][0]["query"]["regExPath"], R"(^(?!(BMO|System))[\s\S]*:Program)");
}

TEST(SourceSystemObjects, DmsFaultsEndTheDiscoveryWithAnError) {
    struct Case {
        const char* name;
        const char* body;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"empty body", "", "dms datapoint:PLC1 not found message:dms respond empty"},
        {"garbage", "<html>bad gateway</html>", "dms datapoint:PLC1 not found message:dms respond empty"},
        {"results of the wrong shape", R"({"get":{"path":"PLC1"}})",
         "dms datapoint:PLC1 not found message:dms respond empty"},
        {"first result not ok", R"({"get":[{"code":"error","message":"no access","path":"PLC1"}]})",
         "dms datapoint:PLC1 not found message:Error:{error no access}"},
        {"type point not text",
         R"({"get":[{"code":"ok","path":"PLC1:A:P1:OBJECT","value":7,"type":"int"},
                    {"code":"ok","path":"PLC1:A:P1:Vers_","value":"1.0.5","type":"string"}]})",
         "wrong datatyp 'int' not in path 'PLC1:A:P1:OBJECT' must be string"},
        {"a DMS naming the same page again",
         R"({"get":[{"code":"ok","path":"PLC1:A:P1:OBJECT","value":"Pump","nextOffset":0}]})",
         "dms datapoint:PLC1 not found message:dms paging does not advance: nextOffset 0 after offset 0"},
    };
    for (const Case& c : cases) {
        test_support::FakeHttpServer server(Canned(c.body));
        ProgressRecorder progress;
        SourceSystemHandler reader(progress, kTestTimeLimit);
        ASSERT_TRUE(reader.Init({"", server.BaseUrl() + "/json_data"})) << c.name;
        auto objects = reader.GetOBJECTs(Catalogue(), "", 0, kPlc1);
        ASSERT_FALSE(objects) << c.name;
        EXPECT_EQ(objects.error().text, c.error) << c.name;
    }
}

TEST(SourceSystemObjects, DmsDownOrHungIsAnErrorWithinTheTimeLimit) {
    ProgressRecorder progress;
    SourceSystemHandler reader(progress, std::chrono::milliseconds(500));
    {
        PlantDms dms;
        ASSERT_TRUE(reader.Init(dms.Source()));
    }
    auto down = reader.GetOBJECTs(Catalogue(), "", 0, kPlc1);
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error().text.rfind("dms datapoint:PLC1 not found message:Post", 0), 0u)
        << down.error().text;

    PlantDms hung;
    ASSERT_TRUE(reader.Init(hung.Source()));
    hung.Server().SetHandler([](const test_support::FakeRequest&) {
        return test_support::FakeResponse{200, "", true};
    });
    EXPECT_FALSE(reader.GetOBJECTs(Catalogue(), "", 0, kPlc1));
}

TEST(SourceSystemObjects, QueriesAreReadOverAsManyPagesAsTheDmsNeeds) {
    PlantDms dms;
    for (int i = 1; i <= 5; ++i)
        dms.PutObject("PLC1:Area:Pump" + std::to_string(i), "Pump", "1.0.5", "Heating");
    dms.SetMaxResults(4);
    ProgressRecorder progress;
    SourceSystemHandler reader(progress, kTestTimeLimit);
    ASSERT_TRUE(reader.Init(dms.Source()));

    auto objects = reader.GetOBJECTs(Catalogue(), "", 0, kPlc1);
    ASSERT_TRUE(objects) << objects.error().text;
    EXPECT_EQ(PathsOf(*objects).size(), 5u);
    for (const auto& [path, list] : objects->Items) EXPECT_EQ(list.Objects[0]->Program, "Heating") << path;
    std::vector<std::pair<std::string, int>> pages;
    for (const Json& body : dms.Requests()) {
        const Json& get = body["get"][0];
        if (get.contains("query")) {
            pages.emplace_back(get["path"].get<std::string>(), get["query"]["offset"].get<int>());
        }
    }
    EXPECT_EQ(pages, (std::vector<std::pair<std::string, int>>{
                         {"PLC1", 0}, {"PLC1", 4}, {"PLC1", 8}, {"", 0}, {"", 4}}));

    // A limit of the caller's goes into every page; the results come back in page order.
    ReqGet read;
    read.Path = "PLC1";
    read.Query.emplace();
    read.Query->RegExPath = ":Vers_$";
    auto response = reader.DMSGetRequest(read, 2);
    ASSERT_TRUE(response) << response.error().text;
    std::vector<std::string> paths;
    for (const ResGet& result : response->Get) paths.push_back(result.Path);
    EXPECT_EQ(paths, (std::vector<std::string>{"PLC1:Area:Pump1:Vers_", "PLC1:Area:Pump2:Vers_",
                                               "PLC1:Area:Pump3:Vers_", "PLC1:Area:Pump4:Vers_",
                                               "PLC1:Area:Pump5:Vers_"}));
    const auto bodies = dms.Requests();
    ASSERT_EQ(bodies.size(), 9u);
    EXPECT_EQ(bodies[8]["get"][0]["query"], Json::parse(R"({"regExPath":":Vers_$","limit":2,"offset":4})"));
}

}  // namespace
}  // namespace kodrun::dms
