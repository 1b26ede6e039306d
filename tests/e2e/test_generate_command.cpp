// `kodrunx generate`: the pipeline run in process against the stand-ins, as a build pipeline runs it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/file_io.hpp"
#include "dms_stand_in.hpp"
#include "environment_variable.hpp"
#include "running_service.hpp"
#include "test_client.hpp"
#include "test_program.hpp"

namespace kodrun::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string err;
    std::string log;
};

// Runs "kodrunx generate" in the build folder of a fresh clone layout; `request` (when given) is written
// to request.json there.
Outcome RunGenerate(const TempDir& root, const std::optional<std::string>& request,
                    std::vector<std::string> extra_args = {}) {
    LayOutCloneFolder(root.Path());
    const auto build = root.Path() / "build";
    if (request) std::ofstream(build / "request.json") << *request;
    std::vector<std::string> args = {"generate", "--request", "request.json", "-log-type", "debug"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    Outcome outcome;
    {
        ServiceProcess process(args, build);
        outcome.status = process.WaitExit(180s);
    }
    outcome.out = test_support::ReadLogFile((build / "kodrunx.out").string());
    outcome.err = test_support::ReadLogFile((build / "kodrunx.err").string());
    outcome.log = test_support::ReadLogFile((build / "kodrunx.log").string());
    return outcome;
}

TEST(GenerateCommand, DemoRequestWritesTheProjectAndPrintsTheAnswer) {
    DmsStandIn dms;
    ASSERT_NE(dms.Port(), 0) << "the DMS stand-in did not start";
    TempDir root("generate");
    const Outcome run = RunGenerate(root, DemoRequest(dms.Endpoint()).dump());
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;

    // The answer of the HTTP route, keys in ascending order.
    ASSERT_TRUE(json::accept(run.out)) << run.out;
    const json answer = json::parse(run.out);
    EXPECT_EQ(run.out.rfind(R"({"result":{"general":{)", 0), 0u) << run.out;
    EXPECT_EQ(answer["result"]["general"]["name"], "PLC1");
    EXPECT_EQ(answer["status"], "Generate type: 'DemoControl S' on platform: 'CODESYS', tasks count: '" +
                                    std::to_string(answer["result"].value("tasks", json::array()).size()) +
                                    "'");
    EXPECT_TRUE(answer["timestamp"].is_string());

    // The rows on stderr as they came, one per line.
    for (const char* row : {"  Generating... - Reading objects\n", "  Generating... - Generate code\n",
                            "  starting codesys: CODESYS V3.5\n", "  Generate finished in "}) {
        EXPECT_NE(run.err.find(row), std::string::npos) << row << "\n" << run.err;
    }

    const auto cfg = root.Path() / "proj" / "DemoPlant" / "cfg";
    for (const char* name : {"PLCOpenXMLImportPLC.xml", "PLCOpenXMLImportApp.xml", "PLCOpenXMLImportPLC1.xml",
                             "PLC1_Modbusmapping.json", "PLCOpenXMLExportApp.xml"}) {
        EXPECT_GT(std::filesystem::file_size(cfg / name), 0u) << name;
    }
    // The handshake ran to its end, and the CODESYS stand-in ended with the run; nothing was served.
    std::ifstream watch(cfg / "CODESYS V3.5_WatchFile.json");
    std::string line, last;
    while (std::getline(watch, line)) last = line;
    EXPECT_EQ(json::parse(last).value("message", ""), "idle") << last;
    EXPECT_NE(run.log.find(R"(codesys profile \"CODESYS V3.5\" ended with exit code )" +
                           std::to_string(test_support::kEndedByServiceExitCode)),
              std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("server listens on"), std::string::npos);
    // Modbus addressing written back to the DMS the request named.
    EXPECT_TRUE(dms.Requests().back().contains("set"));
}

// "reproducible": true in the request file does what -reproducible does: name-based (version 5) ids.
TEST(GenerateCommand, ARequestFileCanAskForReproducibleOutput) {
    DmsStandIn dms;
    ASSERT_NE(dms.Port(), 0) << "the DMS stand-in did not start";
    TempDir root("generate-reproducible");
    json request = DemoRequest(dms.Endpoint());
    request["reproducible"] = true;
    const Outcome run = RunGenerate(root, request.dump());
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    std::ifstream file(root.Path() / "proj" / "DemoPlant" / "cfg" / "PLCOpenXMLImportPLC.xml");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::regex id("<ObjectId>[0-9a-f]{8}-[0-9a-f]{4}-([0-9a-f])");
    size_t ids = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1].str(), "5");
        ++ids;
    }
    EXPECT_GT(ids, 10u);
}

TEST(GenerateCommand, FailuresEndWithTheirStatusAndTheErrorOnStderr) {
    DmsStandIn dms;
    ASSERT_NE(dms.Port(), 0) << "the DMS stand-in did not start";
    const ReservedPort refusing;
    auto dms_down = DemoRequest("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/json_data");
    struct Case {
        std::string name;
        std::optional<std::string> request;  // none: no request file
        std::vector<std::string> extra_args;
        int status;
        std::string err;  // found on stderr
    };
    const Case cases[] = {
        {"dms down",
         dms_down.dump(),
         {},
         1,
         "Finished with error: SourceSystem.Init: Post \"http://127.0.0.1:"},
        {"no request file", std::nullopt, {}, 2, "kodrunx generate: "},
        // The texts of the HTTP route for a body that misses required fields.
        {"empty request", "{}", {}, 2, "Key: 'PLCGeneral.Platform' Error:Field validation for 'Platform'"},
        {"unknown option", "{}", {"-nope", "x"}, 2, "flag provided but not defined: -nope\nUsage: "},
        {"catalogue missing",
         DemoRequest(dms.Endpoint()).dump(),
         {"-plcdef", "no-such-folder"},
         1,
         "the configuration did not load: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root("generate-fails");
        const Outcome run = RunGenerate(root, c.request, c.extra_args);
        EXPECT_EQ(run.status, std::optional<int>(c.status)) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The request file's text is bound by the same code as the HTTP body, so a file that is not JSON gets the
// route's text: the service answers with it, and the command prints it.
TEST(GenerateCommand, ARequestThatIsNotJsonGetsTheTextOfTheRoute) {
    DmsStandIn dms;
    ASSERT_NE(dms.Port(), 0);
    auto discovery = DiscoveryStandIn();
    RunningService service("generate-route-text", {}, discovery->Port());
    ASSERT_TRUE(discovery->WaitForRequests(2, 20s));
    const uint16_t port = PortOfRegistration(*discovery);
    const std::string body = "{\"platform\":";
    auto reply = test_support::SendHttp(
        "127.0.0.1", port,
        {"POST", "/v1/platforms/generatePLC", {{"Content-Type", "application/json"}}, body});
    ASSERT_TRUE(reply) << reply.error().text;
    ASSERT_EQ(reply->status, 400);
    const std::string route_text = json::parse(reply->body)["error"];

    TempDir root("generate-not-json");
    const Outcome run = RunGenerate(root, body);
    EXPECT_EQ(run.status, std::optional<int>(2));
    EXPECT_EQ(run.err, route_text + "\n");
}

// The plant, library and template of the findings fixture: one case of each finding of the project
// check. The library and the template are the demo's with one fault added where the test runs.
struct FindingsFixture {
    explicit FindingsFixture(const TempDir& root)
        : dms(SourceDir() / "tests" / "e2e" / "findings" / "plant.json") {
        const auto cfg = SourceDir() / "cfg" / "KodrunX";
        const auto options = std::filesystem::copy_options::recursive;
        std::filesystem::copy(cfg / "PLCLibs", root.Path() / "libs", options);
        std::filesystem::copy(cfg / "templates", root.Path() / "templates", options);
        // An in/out the plant links to nothing, a call of an instance nothing declares, and one statement
        // twice.
        std::ofstream(root.Path() / "libs" / "gen" / "gen_1.0.0" / "AnalogInput.yaml", std::ios::app)
            << "inOutputs:\n  - name: Bus\n    type:\n      baseType: INT\n";
        std::ofstream(root.Path() / "templates" / "codesys" / "program.tmpl", std::ios::app)
            << "{{if eq .ObjectData.ProgramName \"Normal\"}}fb_Missing();\nHeating.Pump1.Cmd_Auto := FALSE;\n"
               "Heating.Pump1.Cmd_Auto := FALSE;\n{{end}}";
        // A declared initial value that is no literal of its type (plant values that do not fit are
        // refused before they reach a document).
        std::ofstream(root.Path() / "templates" / "codesys" / "NorvikInit.yaml", std::ios::app)
            << "  - name: uSpare\n    type:\n      baseType: UINT\n      initialValue: \"-5\"\n";
        project_cfg = root.Path() / "proj" / "Findings" / "cfg";
        std::filesystem::create_directories(project_cfg);
        std::filesystem::copy_file(SourceDir() / "tests" / "e2e" / "findings" / "PLC1_IOMapping.yaml",
                                   project_cfg / "PLC1_IOMapping.yaml");
        args = {"-plclibs", (root.Path() / "libs").string(), "-templates",
                (root.Path() / "templates").string()};
    }

    DmsStandIn dms;
    std::filesystem::path project_cfg;
    std::vector<std::string> args;
};

// What the fixture holds, as checks.json and the warning rows name it.
const std::vector<std::string> kFixtureFindings = {
    "programNotCalled: program 'NorvikIOMetersSpare': 'NorvikIOMetersSpare': no task calls the program, so "
    "it never runs",
    "overlappingAddress: program 'Fast': '%IW0': overlaps '%IX0.0' of program 'Normal'",
    "addressWrittenByTasks: program 'Fast': '%QX1.0': written from more than one task: 'FastTask', "
    "'NormalTask'",
    "unboundInOut: program 'Fast': 'Heating.TempFlow.Bus': the call leaves the in/out 'Bus' of "
    "'FB_AnalogInput' unbound",
    "undeclaredInstance: program 'Normal': 'fb_Missing': the program calls it, but it is declared nowhere",
    "duplicateAssignment: program 'Normal': 'Heating.Pump1.Cmd_Auto': 'Heating.Pump1.Cmd_Auto := FALSE;' is "
    "written 2 times in the body",
    "invalidLiteral: program 'NorvikInit': 'uSpare': '-5' is no valid UINT literal",
};

std::vector<std::string> ChecksFile(const std::filesystem::path& cfg) {
    std::vector<std::string> texts;
    const auto read = ReadTextFile(cfg / "checks.json");
    if (!read) return {"no checks.json: " + read.error().text};
    const json file = json::parse(*read);
    for (const json& finding : file["findings"]) {
        const std::string program = finding["program"];
        texts.push_back(finding["rule"].get<std::string>() + ": " +
                        (program.empty() ? "" : "program '" + program + "': ") + "'" +
                        finding["subject"].get<std::string>() + "': " + finding["reason"].get<std::string>());
    }
    return texts;
}

std::set<std::string> FilesBelow(const std::filesystem::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files.insert(entry.path().lexically_relative(folder).string());
    return files;
}

bool SentASet(const DmsStandIn& dms) {
    for (const json& request : dms.Requests()) {
        if (request.dump().find("\"set\"") != std::string::npos) return true;
    }
    return false;
}

TEST(ProjectCheck, TheFindingsFixtureGivesExactlyItsFindingsAsRowsAndInChecksJson) {
    TempDir root("findings");
    FindingsFixture fixture(root);
    ASSERT_NE(fixture.dms.Port(), 0) << "the DMS stand-in did not start";
    const Outcome run = RunGenerate(root, DemoRequest(fixture.dms.Endpoint()).dump(), fixture.args);
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    EXPECT_EQ(ChecksFile(fixture.project_cfg), kFixtureFindings);
    std::vector<std::string> rows;
    for (size_t at = run.err.find("Warning: ProjectCheck: "); at != std::string::npos;
         at = run.err.find("Warning: ProjectCheck: ", at + 1)) {
        const size_t begin = at + std::string("Warning: ProjectCheck: ").size();
        rows.push_back(run.err.substr(begin, run.err.find('\n', begin) - begin));
    }
    EXPECT_EQ(rows, kFixtureFindings) << run.err;
    EXPECT_TRUE(std::filesystem::exists(fixture.project_cfg / "PLCOpenXMLImportPLC.xml"));
}

// A dry run goes through the documents and their check, and writes no file, sends nothing to the DMS and
// starts no CODESYS; its exit status tells whether there were findings.
TEST(ProjectCheck, ADryRunPrintsTheFindingsAndWritesAndSendsNothing) {
    TempDir root("findings-dry-run");
    FindingsFixture fixture(root);
    ASSERT_NE(fixture.dms.Port(), 0) << "the DMS stand-in did not start";
    const auto before = FilesBelow(root.Path() / "proj");
    std::vector<std::string> args = fixture.args;
    args.push_back("--check");
    const Outcome run = RunGenerate(root, DemoRequest(fixture.dms.Endpoint()).dump(), args);
    EXPECT_EQ(run.status, std::optional<int>(1)) << run.err;
    std::string expected;
    for (const std::string& finding : kFixtureFindings) expected += finding + "\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(FilesBelow(root.Path() / "proj"), before);
    EXPECT_FALSE(fixture.dms.Requests().empty());
    EXPECT_FALSE(SentASet(fixture.dms));
    EXPECT_EQ(run.err.find("starting codesys"), std::string::npos) << run.err;

    // The demo has no findings; "dryRun" in the request asks for the same.
    DmsStandIn demo;
    ASSERT_NE(demo.Port(), 0);
    TempDir clean("demo-dry-run");
    json request = DemoRequest(demo.Endpoint());
    request["dryRun"] = true;
    const Outcome demo_run = RunGenerate(clean, request.dump());
    EXPECT_EQ(demo_run.status, std::optional<int>(0)) << demo_run.err;
    EXPECT_EQ(demo_run.out, "");
    EXPECT_FALSE(std::filesystem::exists(clean.Path() / "proj"));
    EXPECT_FALSE(SentASet(demo));

    TempDir refused("bad-dry-run");
    request["dryRun"] = "yes";
    EXPECT_EQ(RunGenerate(refused, request.dump()).status, std::optional<int>(2));
}

TEST(ProjectCheck, StrictChecksFailTheGenerationBeforeTheDocumentsAreWritten) {
    TempDir root("findings-strict");
    FindingsFixture fixture(root);
    ASSERT_NE(fixture.dms.Port(), 0) << "the DMS stand-in did not start";
    std::vector<std::string> args = fixture.args;
    args.push_back("-strict-checks");
    const Outcome run = RunGenerate(root, DemoRequest(fixture.dms.Endpoint()).dump(), args);
    EXPECT_EQ(run.status, std::optional<int>(1)) << run.err;
    EXPECT_NE(run.err.find("Finished with error: ProjectCheck: the check of the generated project found 7 "
                           "problems (strict checks), listed in cfg/checks.json; no document was written"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ChecksFile(fixture.project_cfg), kFixtureFindings);
    EXPECT_FALSE(std::filesystem::exists(fixture.project_cfg / "PLCOpenXMLImportPLC.xml"));
    EXPECT_EQ(run.out, "");
}

// The demo project generated reproducibly is byte for byte the one kept under tests/golden/DemoPlant: a
// change to what a generation writes shows in review as a diff of those files. With
// KODRUNX_UPDATE_GOLDEN set (scripts/update-golden.sh) the test writes them anew instead.
TEST(GoldenOutput, TheReproducibleDemoProjectIsTheKeptOne) {
    DmsStandIn dms;
    ASSERT_NE(dms.Port(), 0) << "the DMS stand-in did not start";
    TempDir root("golden");
    const auto cfg = PutDemoIOMapping(root.Path() / "proj");
    test_support::EnvironmentVariable epoch("SOURCE_DATE_EPOCH", "1700000000");
    const Outcome run = RunGenerate(root, DemoRequest(dms.Endpoint()).dump(), {"-reproducible"});
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;

    const auto golden = SourceDir() / "tests" / "golden" / "DemoPlant";
    const bool update = std::getenv("KODRUNX_UPDATE_GOLDEN") != nullptr;
    for (const char* name : {"PLCOpenXMLImportPLC.xml", "PLCOpenXMLImportApp.xml", "PLCOpenXMLImportPLC1.xml",
                             "PLC1_Modbusmapping.json", "changes.json", "checks.json"}) {
        SCOPED_TRACE(name);
        // Read as bytes: a carriage return added on one platform must show.
        const auto read = ReadTextFile(cfg / name);
        ASSERT_TRUE(read) << read.error().text;
        const std::string& written = *read;
        if (update) {
            std::filesystem::create_directories(golden);
            std::ofstream(golden / name, std::ios::binary) << written;
            continue;
        }
        const std::string kept = ReadTextFile(golden / name).value_or("");
        if (written == kept) continue;
        // The first line that differs is what a reader needs; the whole diff is for scripts/update-golden.sh.
        size_t line = 1, at = 0;
        while (at < written.size() && at < kept.size() && written[at] == kept[at])
            line += written[at++] == '\n';
        ADD_FAILURE() << name << " differs from tests/golden/DemoPlant from line " << line
                      << " on; if the change is meant, run scripts/update-golden.sh and review the diff";
    }
}

}  // namespace
}  // namespace kodrun::e2e
