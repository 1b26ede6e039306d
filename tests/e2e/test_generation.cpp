#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/plc_lib_handler.hpp"
#include "common/http_client.hpp"
#include "common/progress_recorder.hpp"
#include "dms_stand_in.hpp"
#include "environment_variable.hpp"
#include "plcopen/plcopen_xml.hpp"
#include "projectcheck/project_check.hpp"
#include "projectcheck/st_scan.hpp"
#include "running_service.hpp"
#include "test_client.hpp"
#include "test_program.hpp"
#include "under_wine.hpp"

namespace kodrun::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

class GenerationTest : public ::testing::Test {
  protected:
    // The order matters: the service is given the discovery port on its command, so discovery must
    // already listen. The ASSERT lines leave only this function when they fail, and the members
    // after them then keep their null or zero value.
    static void SetUpTestSuite() {
        dms_ = new DmsStandIn();
        ASSERT_NE(dms_->Port(), 0) << "the DMS stand-in did not start";
        // Ownership passes from the returned smart pointer to the static raw pointer, and
        // TearDownTestSuite deletes it.
        discovery_ = DiscoveryStandIn().release();
        service_ = new RunningService("generation", {}, discovery_->Port());
        // The demo's IO mapping document goes where the generation looks for it, as the demo script does.
        PutDemoIOMapping(service_->Root() / "proj");
        // The port is read out of the recorded registration, so the two requests must have arrived
        // before PortOfRegistration looks at them.
        ASSERT_TRUE(discovery_->WaitForRequests(2, 20s));
        port_ = PortOfRegistration(*discovery_);
    }
    static void TearDownTestSuite() {
        // The service ends the CODESYS stand-in it started when it shuts down (each test case runs in a
        // process of its own, so only where a generation of this process reached CODESYS).
        const bool started_codesys =
            service_->Log().find("script engine and run script") != std::string::npos;
        if (test_support::UnderWine()) return;  // the shutdown cannot be asked for there
        // The log is read for the CODESYS line only after the process has ended, because that line
        // belongs to the shutdown. Exit code 0 within 20 seconds is what counts as an orderly end.
        service_->Process().Interrupt();
        EXPECT_EQ(service_->Process().WaitExit(20s), std::optional<int>(0));
        if (started_codesys) {
            // In the raw string the backslashes are part of the text: the log holds the profile
            // name with its quotes escaped, as \"CODESYS V3.5\", and a search with plain quotes
            // would not match.
            const std::string ended = R"(codesys profile \"CODESYS V3.5\" ended with exit code )" +
                                      std::to_string(test_support::kEndedByServiceExitCode);
            EXPECT_NE(service_->Log().find(ended), std::string::npos) << service_->Log();
        }
        delete service_;
        delete discovery_;
        delete dms_;
    }

    // Posts one generation request and waits up to 120 seconds for the answer. A failed transport
    // is recorded as a test failure and gives back a default reply, since a function that returns
    // a value cannot use ASSERT; the caller goes on and compares against that default.
    static test_support::HttpReply Generate(const std::string& body) {
        auto reply = test_support::SendHttp(
            "127.0.0.1", port_,
            {"POST", "/v1/platforms/generatePLC", {{"Content-Type", "application/json"}}, body}, 120s);
        EXPECT_TRUE(reply) << reply.error().text;
        return reply ? *reply : test_support::HttpReply{};
    }
    // Gives the newest state row, or a null value when there are no rows. Looking up a key in the
    // null value gives null again, so a comparison in the caller fails instead of reading past an
    // empty list.
    static json LastState() {
        auto states = test_support::HttpGet("127.0.0.1", port_, "/v1/external/generate/state");
        EXPECT_TRUE(states);
        auto list = json::parse(states->body)["Result"];
        return list.empty() ? json() : list.back();
    }

    static inline DmsStandIn* dms_ = nullptr;
    static inline test_support::FakeHttpServer* discovery_ = nullptr;
    static inline RunningService* service_ = nullptr;
    static inline uint16_t port_ = 0;
};

// Each case is checked twice: the reply's error must begin with the bare message, and the last
// state row must begin with the same failure after the name of the stage it came from, as in
// "GetPLCType: type 'Nope' not found".
TEST_F(GenerationTest, RefusedRequestsAnswer400WithTheStageError) {
    struct Case {
        std::string name;
        json body;
        std::string error_start;
        std::string state_error;  // empty: no generation starts
    };
    auto request = DemoRequest(dms_->Endpoint());
    // Copies the valid request and replaces one top-level key, so a case differs from a working
    // request in that one point and the expected error can have no other cause.
    auto with = [&](const char* key, json value) {
        auto changed = request;
        changed[key] = std::move(value);
        return changed;
    };
    // The DMS-down case needs an endpoint at which no DMS answers. The object stays in scope until
    // the loop is done, so the port is held while the request runs.
    ReservedPort closed;
    auto dms_down = request;
    // The endpoint lies inside "source", which the helper above cannot reach because it replaces
    // whole top-level values.
    dms_down["source"]["endpoint"] = "http://127.0.0.1:" + std::to_string(closed.Port()) + "/json_data";
    const Case cases[] = {
        {"empty body", json::object(), "Key: 'PLCGeneral.Platform' Error:Field validation for 'Platform'",
         ""},
        {"unknown platform", with("platform", "NOPE"), "no types found for platform 'NOPE'",
         "GetPLCType: no types found for platform 'NOPE'"},
        {"unknown type", with("plcType", "Nope"), "type 'Nope' not found for platform 'CODESYS'",
         "GetPLCType: type 'Nope' not found"},
        {"colon in name", with("name", "PLC:1"), "invalid character in PLC:1",
         "PLCDefintion.Generate: invalid character in PLC:1"},
        {"dms down", dms_down, "Post \"http://127.0.0.1:", "SourceSystem.Init: Post"},
    };
    for (const auto& c : cases) {
        auto reply = Generate(c.body.dump());
        EXPECT_EQ(reply.status, 400) << c.name;
        auto error = json::parse(reply.body)["error"].get<std::string>();
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        // Only the beginning is compared because the rest can vary, for instance with the port
        // number in the Post error.
        EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.name << ": " << error;
        // A request turned down before a generation starts leaves no row of its own, so the last
        // row would belong to something else or be null.
        if (c.state_error.empty()) continue;
        auto state = LastState();
        EXPECT_EQ(state["Message"], "Finished with error") << c.name;
        EXPECT_EQ(state["Error"].get<std::string>().rfind(c.state_error, 0), 0u) << c.name << ": " << state;
    }
}

// Follows one successful generation through all its outputs in turn: reply, DMS traffic, mapping
// file, PLCopen documents, state rows and the handshake in the watch file. The number of points
// counted in the DMS write is carried over to the mapping file, which ties the two outputs
// together.
TEST_F(GenerationTest, DemoPlantGetsItsProgramsModbusAddressingAndPLCopenDocuments) {
    size_t before = dms_->Requests().size();
    auto reply = Generate(DemoRequest(dms_->Endpoint()).dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
    const json answer = json::parse(reply.body);
    EXPECT_EQ(answer["result"]["general"]["name"], "PLC1");
    EXPECT_EQ(answer["result"]["plcTasks"].size(), 1u) << answer["result"];
    EXPECT_EQ(answer["status"], "Generate type: 'DemoControl S' on platform: 'CODESYS', tasks count: '" +
                                    std::to_string(answer["result"].value("tasks", json::array()).size()) +
                                    "'");
    // RFC 3339 with the zone: "2026-12-21T05:01:02.5+01:00" or "...Z".
    const std::string timestamp = answer["timestamp"];
    // The date "2026-12-21" fills positions 0 to 9, so position 10 is the separator between date
    // and time.
    EXPECT_EQ(timestamp[10], 'T') << timestamp;
    EXPECT_FALSE(timestamp.ends_with("0Z")) << timestamp;

    // The project, the objects, the programs, every value of the plant in a single request, then the
    // Modbus addressing of the one application in a single write.
    auto requests = dms_->Requests();
    ASSERT_EQ(requests.size() - before, 5u);
    // Counted from the end: the write is the last request and the value read the one before it.
    // With an empty record before the test, five requests put the values at index 3 and the write
    // at index 4. Another exchange after the values would shift this index.
    auto values = requests[requests.size() - 2]["get"];
    EXPECT_GT(values.size(), 20u);
    for (const auto& read : values) EXPECT_TRUE(read.contains("tag")) << read;

    const json& write = requests.back();
    EXPECT_EQ(write["whois"], "KodrunX");
    EXPECT_EQ(write["user"], "PLC1");
    // Counts the paths that end in ":MODBUS", one for each addressed point; the other paths
    // written for a point, such as ":MB_IP", do not add to it.
    size_t points = 0;
    for (const auto& set : write["set"]) {
        const std::string path = set["path"];
        EXPECT_EQ(path.rfind("PLC1:", 0), 0u) << path;
        EXPECT_TRUE(set["create"].get<bool>()) << path;
        if (path.ends_with(":MODBUS")) ++points;
        if (path.ends_with(":MB_IP")) {
            EXPECT_EQ(set["value"], "10.0.0.2:502") << path;
        }
    }
    EXPECT_GT(points, 0u);

    // The same points in the mapping file of the project's "cfg" folder, beside the "plc" folder.
    const auto project = service_->Root() / "proj" / "DemoPlant";
    EXPECT_TRUE(std::filesystem::is_directory(project / "plc"));
    std::ifstream mapping(project / "cfg" / "PLC1_Modbusmapping.json");
    ASSERT_TRUE(mapping);
    const json mapped = json::parse(mapping);
    // One mapping entry per point: a point sent to the DMS but absent from the file, or the other
    // way round, shows as a difference here.
    EXPECT_EQ(mapped.size(), points);

    // The three PLCopen XML documents of the one application, each a whole document.
    for (const char* name :
         {"PLCOpenXMLImportPLC.xml", "PLCOpenXMLImportApp.xml", "PLCOpenXMLImportPLC1.xml"}) {
        // Binary mode keeps the bytes as they were written. In text mode Windows would turn a CR
        // LF pair into LF, and the check of the line break after the XML declaration would pass
        // for either.
        std::ifstream file(project / "cfg" / name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Checking both ends catches a file cut off while being written; the closing tag must be
        // the very last text, without a line break after it.
        EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project xmlns=")) << name;
        EXPECT_TRUE(text.ends_with("</project>")) << name;
        // The IO mapping of the demo: a program per device program, the gateway of the serial line in the
        // first serial program, the slot lists in "In-Outputs", the device library, and the coupler's IP
        // address in apostrophes that reach the file as such.
        for (const char* part :
             {"<pou name=\"NorvikIOCoupler\" pouType=\"program\">", "\"NorvikIOMeters\"",
              "\"NorvikIOSerial\"", "<variable name=\"fb_Gateway\">", "<globalVars name=\"RIO1\">",
              "<globalVars name=\"IOSerial\">", "<Folder Name=\"In-Outputs\">",
              "DemoRIO, 1.2.0 (Norvik Automation)", "fb_Room2.Master := ADR(IOSerial.Gateway.Client);"}) {
            EXPECT_NE(text.find(part), std::string::npos) << name << " lacks " << part;
        }
        // The application document is the one merged with the CODESYS export and written again, where
        // the apostrophe is a character reference: the same text either way.
        EXPECT_TRUE(text.find("RIO1.IOSlot00.sIpAddress := &apos;10.0.0.20&apos;;") != std::string::npos ||
                    text.find("RIO1.IOSlot00.sIpAddress := &#39;10.0.0.20&#39;;") != std::string::npos)
            << name;
        // This sequence appears when a text that already holds the reference &#39; is escaped once
        // more: its ampersand becomes &amp; and a reader would then see the characters of the
        // reference instead of an apostrophe.
        EXPECT_EQ(text.find("&amp;#39;"), std::string::npos) << name;
        // The stream is done with before the schema check opens the same file by its path.
        file.close();
        // No value means the check could not run, which is only noted on the error stream, so the
        // test also works on a machine without the tools. A value is the list of problems, and an
        // empty one means the document validates.
        if (auto problems = SchemaProblems(project / "cfg" / name)) {
            EXPECT_EQ(*problems, "") << name << " does not validate against the TC6 schema";
        } else {
            std::cerr << "TC6 schema or xmllint not found: " << name << " not validated\n";
        }
    }

    auto states = test_support::HttpGet("127.0.0.1", port_, "/v1/external/generate/state");
    ASSERT_TRUE(states);
    std::vector<std::string> messages;
    auto list = json::parse(states->body)["Result"];
    for (const auto& s : list) messages.push_back(s.value("Message", ""));
    // What changed depends on the generations before this one; the summary's own tests say what it holds.
    const auto changes = std::find_if(messages.begin(), messages.end(), [](const std::string& message) {
        return message.starts_with("Changes: ");
    });
    // The iterator must point at a row before it is written through. The row's text is then
    // replaced by a fixed one, so that the whole list can be compared in a single step, order
    // included.
    ASSERT_NE(changes, messages.end()) << states->body;
    *changes = "Changes: ...";
    const std::vector<std::string> expected = {
        "Generating... - Initialisation",      "Generating... - Reading objects",
        "Generating... - Reading values",      "Generating... - Precompiling",
        "Generating... - Generate PLCOpenXML", "Changes: ...",
        "Generating... - Generate code",       "starting codesys: CODESYS V3.5"};
    // Eight fixed rows and one more make nine. The extra one is the closing row, which carries the
    // duration and is therefore left out of the list comparison and checked by its beginning. The
    // size check also guarantees that the range ending one before the end is valid.
    ASSERT_EQ(messages.size(), expected.size() + 1) << states->body;
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.end() - 1), expected) << states->body;
    EXPECT_EQ(messages.back().rfind("Generate finished in ", 0), 0u) << messages.back();

    // The handshake with the stand-in: ready, the request, the export, the import request, done. The
    // export differed from the generated application, so the import file now holds the merged document.
    std::vector<std::string> exchange;
    std::ifstream watch(project / "cfg" / "CODESYS V3.5_WatchFile.json");
    // The watch file holds one JSON record per line, in the order in which the two sides wrote
    // them, so reading it line by line gives the conversation back.
    for (std::string line; std::getline(watch, line);) {
        const json record = json::parse(line);
        // The script reaches the service at the port it bound, though it was started with port 0.
        if (exchange.empty()) {
            EXPECT_EQ(record.value("address", ""), "127.0.0.1:" + std::to_string(port_)) << line;
        }
        // Reduces a record to "writer action". The action is "functionCall" where the record has
        // one and "message" otherwise, so a record from "codegenerator" with the call "generate"
        // becomes "codegenerator generate".
        exchange.push_back(record.value("writer", "") + " " +
                           record.value("functionCall", record.value("message", "")));
    }
    const std::vector<std::string> handshake = {"codesys-sim idle", "codegenerator generate",
                                                "codesys-sim export file", "codegenerator import file",
                                                "codesys-sim idle"};
    EXPECT_EQ(exchange, handshake);
}

// The plant programs of the demo plant and the PLC names of their objects ("Heating.Pump1").
std::map<std::string, std::vector<std::string>> DemoPrograms() {
    const json plant = json::parse(std::ifstream(DemoPlant()));
    std::map<std::string, std::vector<std::string>> programs;
    for (const auto& [path, value] : plant.items()) {
        // Only paths of the application PLC1 that name an object's program are of interest; the
        // lengths of these two texts, 5 and 8, are the numbers used in the cut below.
        if (!path.starts_with("PLC1:") || !path.ends_with(":Program")) continue;
        // "PLC1:Heating:Pump1:Program" has 26 characters; from position 5 on, 26 - 5 - 8 = 13 of
        // them are "Heating:Pump1".
        std::string name = path.substr(5, path.size() - 5 - 8);
        // The first colon separates the global list from the variable and becomes a dot; colons
        // further down become underscores, so "A:B:C" ends as "A.B_C". The path needs at least two
        // levels between prefix and suffix, because the result of find is used as an index without
        // a check.
        name[name.find(':')] = '.';
        std::replace(name.begin(), name.end(), ':', '_');
        programs[value.get<std::string>()].push_back(name);
    }
    return programs;
}

// The in/out names of every type of the demo catalogue.
std::set<std::string> DemoInOuts() {
    ProgressRecorder progress;
    catalogue::PLCLibsHandler handler((SourceDir() / "cfg" / "KodrunX" / "PLCLibs").string(), progress);
    catalogue::PLCGeneral general;
    general.LibraryName = "NorvikLib";
    auto libs = handler.InitGen(general);
    EXPECT_TRUE(libs) << libs.error().text;
    std::set<std::string> names;
    // The failure is already recorded by the EXPECT above. The empty set only lets the caller run
    // on; with it the in/out check could not find anything.
    if (!libs) return names;
    for (const auto& [version, types] : libs->Versions) {
        for (const auto& [type, lib] : types) {
            // The names of all versions and types go into one set, without a note of which type
            // they came from. The check that uses it therefore refuses a member name for every
            // type as soon as one type has it as an in/out.
            for (const auto& item : lib.VarInOut) names.insert(item.Name);
        }
    }
    return names;
}

// Every member of an initial value, nested ones included, as "member=value".
void CollectMembers(const plcopen::StructValue& structure, std::vector<std::string>& out) {
    // The list is flat: a nested member appears under its own name without that of its parent. The
    // simple elements of an array share the array's member name, so an array with 5 and 95 gives
    // "Stroke_Limits=5" and "Stroke_Limits=95", in that order.
    for (const plcopen::Value& value : structure.values) {
        const std::string member = value.member.value_or("");
        if (value.simpleValue) out.push_back(member + "=" + value.simpleValue->value);
        if (value.structValue) CollectMembers(*value.structValue, out);
        if (value.arrayValue) {
            for (const plcopen::Value& element : value.arrayValue->values) {
                if (element.simpleValue) out.push_back(member + "=" + element.simpleValue->value);
            }
        }
    }
}

// What an engineer hands to the PLC's compiler: in each document every plant program calls its
// objects, every instance a program calls is declared, and no in/out member, direct address or link is
// an initial value of a global variable.
TEST_F(GenerationTest, DemoDocumentsHoldProgramsAPLCCanCompile) {
    // The reply is not looked at here, as the test judges the written documents.
    Generate(DemoRequest(dms_->Endpoint()).dump());
    const auto programs = DemoPrograms();
    // The expectations come from the plant file itself. The count makes sure the loop over the
    // programs has something to check, and "Normal" is looked up by name later on.
    ASSERT_EQ(programs.size(), 3u);  // Fast, Normal, Background
    const std::set<std::string> in_outs = DemoInOuts();
    const auto cfg = service_->Root() / "proj" / "DemoPlant" / "cfg";
    for (const char* name :
         {"PLCOpenXMLImportPLC.xml", "PLCOpenXMLImportApp.xml", "PLCOpenXMLImportPLC1.xml"}) {
        SCOPED_TRACE(name);
        std::ifstream file(cfg / name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto document = plcopen::PLCOpenXML::Decode(text);
        ASSERT_TRUE(document) << document.error().text;

        // Maps each program name to a pointer supplied by the decoded document, so the map is of
        // use only as long as that document, which is one pass of the loop.
        std::map<std::string, const plcopen::Pou*> pous;
        if (auto all = document->GetAllPous()) {
            for (const plcopen::Pou* pou : *all) pous[pou->name] = pou;
        }
        for (const auto& [program, objects] : programs) {
            // Has to come before the lookup, because operator[] on a map would add a null pointer
            // for an unknown name and the next line would follow it.
            ASSERT_TRUE(pous.contains(program)) << program;
            const plcopen::Pou& pou = *pous[program];
            ASSERT_TRUE(pou.body) << program << " has no body";
            for (const std::string& object : objects) {
                EXPECT_NE(pou.body->st.xhtml.text.find(object), std::string::npos)
                    << program << " " << object;
            }
        }
        // The time schedules run through instances of their program.
        const std::vector<std::string> normal_calls =
            projectcheck::CalledInstances(pous["Normal"]->body->st.xhtml.text);
        EXPECT_NE(std::find(normal_calls.begin(), normal_calls.end(), "fb_Heating_TS_Heating"),
                  normal_calls.end());
        // The project check reports findings of several rules; an instance that is called but not
        // declared is the one that fails this test, and the others are passed over.
        for (const projectcheck::Finding& finding : projectcheck::CheckProject(*document)) {
            if (finding.Rule == projectcheck::rule::kUndeclaredInstance)
                ADD_FAILURE() << FindingText(finding);
        }

        // Global variable lists can sit in two places, in the resources and in the additional data
        // at project level. Both are gathered, so the rules below hold wherever a document keeps
        // its lists.
        std::vector<plcopen::GlobalVars*> lists;
        if (auto resources = document->GetAllResources()) {
            for (plcopen::Resource* resource : *resources) {
                for (plcopen::GlobalVars& list : resource->globalVars) lists.push_back(&list);
            }
        }
        if (document->addData) {
            if (auto project_lists = document->addData->GetAllGlobalVars()) {
                lists.insert(lists.end(), project_lists->begin(), project_lists->end());
            }
        }
        // Guards against a pass without content: if no initial value were found, the loops below
        // would check nothing and still succeed.
        size_t members_seen = 0;
        // The damper's array item with a "_" in its name brings its plant values.
        std::vector<std::string> stroke_limits;
        for (const plcopen::GlobalVars* list : lists) {
            for (const plcopen::Variable& variable : list->variables) {
                if (!variable.initialValue || !variable.initialValue->structValue) continue;
                std::vector<std::string> members;
                CollectMembers(*variable.initialValue->structValue, members);
                members_seen += members.size();
                for (const std::string& member : members) {
                    // Splits at the first equals sign, so one inside the value stays with the
                    // value. "Stroke_Limits=5" gives the name "Stroke_Limits" and the value "5".
                    const std::string member_name = member.substr(0, member.find('='));
                    const std::string value = member.substr(member.find('=') + 1);
                    const std::string where = list->name + "." + variable.name + " " + member;
                    if (member_name == "Stroke_Limits") stroke_limits.push_back(where);
                    EXPECT_FALSE(in_outs.contains(member_name)) << where;
                    // A leading percent sign marks a direct address in IEC 61131-3, such as
                    // %IX0.0. The next check looks for the DMS path prefix, which would mean that
                    // a link was written in place of a value.
                    EXPECT_FALSE(value.starts_with("%")) << where;
                    EXPECT_EQ(value.find("PLC1:"), std::string::npos) << where;
                }
            }
        }
        EXPECT_GT(members_seen, 0u);
        EXPECT_EQ(stroke_limits, (std::vector<std::string>{"Ventilation.Damper Stroke_Limits=5",
                                                           "Ventilation.Damper Stroke_Limits=95"}));
    }
}

// The demo's client: the rows while the generation runs, its outcome, and what the documents hold.
TEST_F(GenerationTest, ClientShowsTheRowsAndSummarisesTheWrittenProject) {
    TempDir dir("client");
    const ReservedPort refusing;
    auto dms_down = DemoRequest("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/json_data");
    std::ofstream(dir.Path() / "demo.json") << DemoRequest(dms_->Endpoint()).dump();
    std::ofstream(dir.Path() / "down.json") << dms_down.dump();
    // Starts the client, waits for its end and gives back the exit code. The limit of 180 seconds
    // leaves room for a whole generation. The client works in the temporary folder, where its two
    // output streams are found as files named after it.
    auto run = [&](const char* request) {
        ServiceProcess client(
            {"--service", "http://127.0.0.1:" + std::to_string(port_), "--request",
             (dir.Path() / request).string(), "--projects", (service_->Root() / "proj").string()},
            dir.Path(), "kodrunx-client");
        return client.WaitExit(180s);
    };
    const auto out = [&] { return test_support::ReadLogFile((dir.Path() / "kodrunx-client.out").string()); };
    const auto err = [&] { return test_support::ReadLogFile((dir.Path() / "kodrunx-client.err").string()); };

    ASSERT_EQ(run("demo.json"), std::optional<int>(0)) << err();
    // Taken before the second run, which uses the same folder and the same file names.
    const std::string shown = out();
    const auto first = shown.find("  Generating... - Initialisation\n");
    const auto last = shown.find("  Generate finished in ");
    ASSERT_NE(first, std::string::npos) << shown;
    ASSERT_NE(last, std::string::npos) << shown;
    // The opening row must stand before the closing one, which shows that the rows are printed in
    // the order of the generation.
    EXPECT_LT(first, last);
    EXPECT_EQ(shown.find("Idle - -"), std::string::npos) << "a state of an earlier run:\n" << shown;
    EXPECT_NE(shown.find("\ngeneration succeeded: Generate type: 'DemoControl S' on platform: 'CODESYS'"),
              std::string::npos)
        << shown;
    // The printed path is compared as text, so links and dot segments in the temporary path are
    // resolved first; otherwise the same folder could be spelled in two ways.
    const auto project = std::filesystem::weakly_canonical(service_->Root() / "proj" / "DemoPlant");
    EXPECT_NE(shown.find("project written to " + project.string() + "\n"), std::string::npos) << shown;
    // Taken from the written file instead of a fixed number, so the summary is checked against
    // what it summarises and a change to the demo plant does not break the test.
    const size_t points = json::parse(std::ifstream(project / "cfg" / "PLC1_Modbusmapping.json")).size();
    for (const std::string& line :
         {std::string("  applications   1: PLC1\n"), std::string("; Normal;"),
          std::string("  global lists   "), std::string("  tasks          "),
          std::string("; NorvikLib, 1.0.0 (Norvik Automation)"),
          "  Modbus points  " + std::to_string(points) + " (PLC1_Modbusmapping.json)\n",
          std::string("    cfg/PLCOpenXMLImportPLC.xml "), std::string("    plc/ ")}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    }

    // The exit code tells a script the outcome, 0 for success and 1 for a failed generation. The
    // reason goes to the error stream, while the row with the stage name stays among the rows on
    // standard output.
    EXPECT_EQ(run("down.json"), std::optional<int>(1));
    EXPECT_EQ(err().rfind("generation failed (400): Post \"http://127.0.0.1:", 0), 0u) << err();
    EXPECT_NE(out().find("Finished with error: SourceSystem.Init: "), std::string::npos) << out();
}

// The last part of the plant's project path serves as the folder name. For "C:\Plants\.." that
// part is "..", which joined to the project folder would lead to its parent, so the name must be
// refused before any folder is created.
TEST_F(GenerationTest, AProjectNameThatWouldLeaveTheProjectFolderIsRefusedBeforeAnyFolderIsMade) {
    TempDir plants("plant");
    nlohmann::ordered_json plant = nlohmann::ordered_json::parse(std::ifstream(DemoPlant()));
    plant["System:Project"] = "C:\\Plants\\..";
    std::ofstream(plants.Path() / "plant.json") << plant.dump();
    // A DMS of the test's own serves the altered plant. The shared service needs no restart for
    // it, because the request names the endpoint.
    DmsStandIn dms(plants.Path() / "plant.json");
    ASSERT_NE(dms.Port(), 0) << "the DMS stand-in did not start";

    auto reply = Generate(DemoRequest(dms.Endpoint()).dump());
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, R"({"error":"invalid project name '..': it must not be '.' or '..'"})");
    EXPECT_EQ(LastState()["Error"], "MakeDir: invalid project name '..': it must not be '.' or '..'");
    // "<project folder>/.." would be the service's own folder.
    EXPECT_FALSE(std::filesystem::exists(service_->Root() / "plc"));
    // Without a "set" among the recorded requests, nothing was written to the plant either.
    for (const auto& request : dms.Requests()) EXPECT_FALSE(request.contains("set")) << request;
}

// The generated files of the project's "cfg" folder by name: the documents and the mapping file, not
// the watch file (the handshake's log, which grows with every generation), the change list or the IO
// mapping document (an input).
std::map<std::string, std::string> GeneratedFiles(const std::filesystem::path& cfg) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(cfg)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with("_WatchFile.json") || name.ends_with("_WatchFile.pid") || name == "changes.json" ||
            name.ends_with(".yaml"))
            continue;
        // Read as bytes, since the files of two generations are compared for exact equality, line
        // ends included.
        std::ifstream file(entry.path(), std::ios::binary);
        files[name] = std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    return files;
}

// The lines of the new text that the old one does not have at the same place.
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    const std::vector<std::string> old_lines = lines(before);
    const std::vector<std::string> new_lines = lines(after);
    std::vector<std::string> changed;
    // Compares by position and does not look for moved lines. With "a, b" before and "a, x, b"
    // after, both "x" and "b" count as changed, so one inserted line makes all differing lines
    // after it show up. Past the end of the shorter text a line counts as empty.
    for (size_t i = 0; i < std::max(old_lines.size(), new_lines.size()); ++i) {
        const std::string old_line = i < old_lines.size() ? old_lines[i] : "";
        const std::string new_line = i < new_lines.size() ? new_lines[i] : "";
        if (old_line != new_line) changed.push_back(new_line);
    }
    return changed;
}

// Sets SOURCE_DATE_EPOCH for the services a test starts, and removes it again.
class SourceDateEpochSet {
  public:
    // A process receives its environment when it is started, so the object must exist before the
    // service it is meant for.
    explicit SourceDateEpochSet(const char* seconds) {
        test_support::SetEnvironment("SOURCE_DATE_EPOCH", seconds);
    }
    ~SourceDateEpochSet() { test_support::SetEnvironment("SOURCE_DATE_EPOCH", std::nullopt); }
};

// Generates three times with one service of its own, started with "-reproducible": the plant, the
// same plant again, and the plant with one value changed. The second result must equal the first
// byte for byte, and the third may differ only in the lines that carry the new value.
TEST(ReproducibleGeneration, SamePlantGivesTheSameBytesAndOneChangedValueChangesOnlyItsLines) {
    // 1720771794 seconds after the start of 1970 are 2024-07-12 08:09:54 UTC, the creation time
    // expected in the document further down.
    const SourceDateEpochSet epoch("1720771794");
    TempDir plants("reproducible-plant");
    // The ordered variant keeps the keys as they stand in the file, where plain json would sort
    // them, so the service sees the plant in its usual order.
    nlohmann::ordered_json plant = nlohmann::ordered_json::parse(std::ifstream(DemoPlant()));
    std::ofstream(plants.Path() / "plant.json") << plant.dump();
    // Changed after the first file is written, so the two plant files differ in this one value,
    // which goes from 10 to 25.
    plant["PLC1:Heating:Pump1:Fb:Delay"] = 25;
    std::ofstream(plants.Path() / "changed.json") << plant.dump();
    DmsStandIn dms(plants.Path() / "plant.json");
    DmsStandIn changed_dms(plants.Path() / "changed.json");
    ASSERT_NE(dms.Port(), 0u);
    ASSERT_NE(changed_dms.Port(), 0u);

    auto discovery = DiscoveryStandIn();
    RunningService service("reproducible", {"-reproducible"}, discovery->Port());
    ASSERT_TRUE(discovery->WaitForRequests(2, 20s));
    const uint16_t port = PortOfRegistration(*discovery);
    // A failed ASSERT in here leaves the lambda, not the test; the checks after the call still
    // run, on whatever files are there.
    auto generate = [port](const DmsStandIn& from) {
        auto reply = test_support::SendHttp("127.0.0.1", port,
                                            {"POST",
                                             "/v1/platforms/generatePLC",
                                             {{"Content-Type", "application/json"}},
                                             DemoRequest(from.Endpoint()).dump()},
                                            120s);
        ASSERT_TRUE(reply) << reply.error().text;
        ASSERT_EQ(reply->status, 200) << reply->body;
    };
    // With the demo's IO mapping, so that its programs, lists and tasks are reproducible too.
    const auto cfg = PutDemoIOMapping(service.Root() / "proj");
    // Reads the file anew at each call, since it describes the latest generation and is looked at
    // after the second and after the third.
    auto changes = [&cfg] { return json::parse(std::ifstream(cfg / "changes.json")); };

    generate(dms);
    const auto first = GeneratedFiles(cfg);
    ASSERT_TRUE(first.contains("PLCOpenXMLImportPLC.xml"));
    EXPECT_NE(first.at("PLCOpenXMLImportPLC.xml").find(R"(creationDateTime="2024-07-12T08:09:54Z")"),
              std::string::npos);
    // Every element of each demo document has an id of its own, name-based (version 5).
    const std::regex object_id(R"(<ObjectId>([0-9a-f-]{36})</ObjectId>)");
    for (const auto& [name, text] : first) {
        std::set<std::string> ids;
        size_t count = 0;
        // Collects the ids twice, as a set and as a count; a duplicate makes the set smaller than
        // the count. Files without an id, such as the mapping file, compare 0 with 0.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), object_id);
             it != std::sregex_iterator(); ++it) {
            const std::string id = (*it)[1];
            // A UUID is written in groups of 8, 4, 4, 4 and 12 digits, so position 8 + 1 + 4 + 1 =
            // 14 is the first digit of the third group, which holds the version.
            EXPECT_EQ(id[14], '5') << name << " " << id;
            ids.insert(id);
            ++count;
        }
        EXPECT_EQ(ids.size(), count) << name;
    }
    generate(dms);
    EXPECT_EQ(GeneratedFiles(cfg), first);
    EXPECT_EQ(changes()["summary"], "nothing changed") << changes().dump(1).substr(0, 3000);

    generate(changed_dms);
    const auto second = GeneratedFiles(cfg);
    // Goes before the lookups by name below: the second result must have neither lost nor gained a
    // file.
    ASSERT_EQ(second.size(), first.size());
    for (const auto& [name, text] : second) {
        SCOPED_TRACE(name);
        const std::vector<std::string> lines = ChangedLines(first.at(name), text);
        if (name.ends_with(".json")) {
            EXPECT_TRUE(lines.empty()) << "the Modbus addresses stay where they were";
            continue;
        }
        // A document must show the new value, but in no more than two lines. As lines are compared
        // by position, this also rules out any added or removed line that would shift the rest.
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), 2u) << ::testing::PrintToString(lines);
        for (const std::string& line : lines) EXPECT_NE(line.find("25"), std::string::npos) << line;
    }
    const json list = changes();
    EXPECT_EQ(list["summary"], "1 variable changed") << list.dump(2);
    ASSERT_EQ(list["changes"].size(), 1u) << list.dump(2);
    EXPECT_EQ(list["changes"][0]["name"], "Heating.Pump1") << list.dump(2);
    // The plant path "Fb:Delay" appears as the member "Fb_Delay", by the same change from colon to
    // underscore, and both values are given as text although the plant holds a number.
    EXPECT_EQ(list["changes"][0]["details"], json::parse(R"([{"item":"Fb_Delay","from":"10","to":"25"}])"))
        << list.dump(2);

    // Everything about the generated files has been checked by now; under Wine only the orderly
    // shutdown is left out.
    if (test_support::UnderWine()) GTEST_SKIP() << test_support::kNoConsoleEvents;
    service.Process().Interrupt();
    EXPECT_EQ(service.Process().WaitExit(20s), std::optional<int>(0));
}

// Which exchange of a generation a DMS request is.
enum class DmsExchange { Project, Objects, Values, WriteBack };

DmsExchange ExchangeOf(const json& request) {
    // The write is recognised first, because the lines below need a "get" with at least one entry.
    if (request.contains("set")) return DmsExchange::WriteBack;
    // The first read stands for the whole request. One with a "query" asks for objects, one for
    // the path "System:Project" for the project, and any other read, also one without a path,
    // counts as values.
    const json& first = request["get"].at(0);
    if (first.contains("query")) return DmsExchange::Objects;
    return first.value("path", "") == "System:Project" ? DmsExchange::Project : DmsExchange::Values;
}

// A DMS that answers as the stand-in does, except where the fault changes an answer.
class FaultyDms {
  public:
    using Fault = std::function<std::optional<test_support::FakeResponse>(DmsExchange, std::string& answer)>;
    FaultyDms(std::string real_endpoint, Fault fault)
        : server_([real_endpoint, fault](const test_support::FakeRequest& request) {
              auto real = HttpPost(real_endpoint, request.body, {{"Content-Type", "application/json"}}, 20s);
              if (!real) return test_support::FakeResponse{502, real.error().text, false};
              auto changed = fault(ExchangeOf(json::parse(request.body)), real->Body);
              // Without a response from the fault the body is passed on with status 200. The fault
              // holds it by reference, so an edit made in place would be sent as well.
              return changed ? *changed : test_support::FakeResponse{200, real->Body, false};
          }) {}
    std::string Endpoint() const { return server_.BaseUrl() + "/json_data"; }

  private:
    test_support::FakeHttpServer server_;
};

// Returns the optional rather than the bare response, so that it can stand opposite std::nullopt
// in the conditional expressions of the faults.
std::optional<test_support::FakeResponse> Ok(std::string body) {
    return test_support::FakeResponse{200, std::move(body), false};
}

// Sends one broken exchange after another to the same service. A case either fails with 400 and a
// named stage in the last row, or succeeds with 200 and a warning row; a final healthy generation
// shows that none of them harmed the process.
TEST_F(GenerationTest, BrokenDmsAnswersAreNamedFailuresOrWarningsAndTheServiceLivesOn) {
    // Well-formed JSON, 100000 arrays inside each other. A reader that calls itself for each level
    // could run out of stack on it, so the answer has to be refused by its depth, as the error
    // with the limit of 64 levels shows.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        std::string name;
        FaultyDms::Fault fault;
        std::string state_error;  // a part of the last state's error; empty: the generation succeeds
        std::string warning;      // a part of a warning row
    };
    const std::vector<Case> cases = {
        {"deep project answer",
         [&](DmsExchange exchange, std::string&) {
             return exchange == DmsExchange::Project ? Ok(deep) : std::nullopt;
         },
         "SourceSystem.Init: project read: http://127.0.0.1:", ""},
        {"garbage project answer",
         [](DmsExchange exchange, std::string&) {
             return exchange == DmsExchange::Project ? Ok("<html>no dms here</html>") : std::nullopt;
         },
         "/json_data gave no dms answer: body is not JSON", ""},
        {"deep values answer",
         [&](DmsExchange exchange, std::string&) {
             return exchange == DmsExchange::Values ? Ok(deep) : std::nullopt;
         },
         "SourceSystem.GetDMSValues: dms respond empty: the answer to the value reads could not be read: dms "
         "answer nests deeper than 64 levels",
         ""},
        {"failure status",
         [](DmsExchange exchange, std::string& answer) -> std::optional<test_support::FakeResponse> {
             // The body stays the genuine answer, so it is the status alone that must make the
             // read fail.
             if (exchange != DmsExchange::Objects) return std::nullopt;
             return test_support::FakeResponse{500, answer, false};
         },
         "not found message:dms at http://127.0.0.1:", ""},
        {"values answer missing every other read",
         [](DmsExchange exchange, std::string& answer) -> std::optional<test_support::FakeResponse> {
             if (exchange != DmsExchange::Values) return std::nullopt;
             json parsed = json::parse(answer);
             // Blanks entries 0, 2, 4 and so on but keeps their places, so the remaining answers
             // still line up with the reads they belong to.
             for (size_t i = 0; i < parsed["get"].size(); i += 2) parsed["get"][i] = nullptr;
             return Ok(parsed.dump());
         },
         "", "SourceSystem.GetDMSValues: dms answered no value for "},
        {"write-back confirmed for one point",
         [](DmsExchange exchange, std::string& answer) -> std::optional<test_support::FakeResponse> {
             if (exchange != DmsExchange::WriteBack) return std::nullopt;
             json parsed = json::parse(answer);
             const std::string first_point = parsed["set"].at(0)["path"];
             json kept = json::array();
             for (const json& result : parsed["set"]) {
                 // Keeps the first path and whatever begins with it, so one point stays confirmed
                 // while the results of the others are missing. The expected error counts exactly
                 // that one.
                 if (result["path"].get<std::string>().rfind(first_point, 0) == 0) kept.push_back(result);
             }
             parsed["set"] = kept;
             return Ok(parsed.dump());
         },
         "dms confirmed the modbus write-back of only 1 of ", ""},
    };
    for (const Case& c : cases) {
        FaultyDms dms(dms_->Endpoint(), c.fault);
        auto reply = Generate(DemoRequest(dms.Endpoint()).dump());
        // The whole list is fetched, because a warning can stand in any row and not just in the
        // last.
        auto states = test_support::HttpGet("127.0.0.1", port_, "/v1/external/generate/state");
        ASSERT_TRUE(states) << c.name;
        const json list = json::parse(states->body)["Result"];
        if (c.state_error.empty()) {
            EXPECT_EQ(reply.status, 200) << c.name << ": " << reply.body;
        } else {
            EXPECT_EQ(reply.status, 400) << c.name << ": " << reply.body;
            ASSERT_FALSE(list.empty()) << c.name;
            // Searched anywhere in the text, since some expected parts begin in the middle of the
            // message, after an address with a changing port.
            EXPECT_NE(list.back().value("Error", "").find(c.state_error), std::string::npos)
                << c.name << ": " << list.back();
        }
        if (!c.warning.empty()) {
            // A warning also travels in a row's "Error" field, so a filled field does not by
            // itself mean that the generation failed.
            const bool warned = std::any_of(list.begin(), list.end(), [&](const json& state) {
                return state.value("Error", "").find(c.warning) != std::string::npos;
            });
            EXPECT_TRUE(warned) << c.name << ": " << states->body;
        }
    }

    // The service is still there, and a sound DMS gets a whole generation.
    EXPECT_EQ(Generate(DemoRequest(dms_->Endpoint()).dump()).status, 200);
}

// Every file of the "cfg" folder, temporaries and the change list included, except the watch file and
// the IO mapping document.
std::map<std::string, std::string> EveryProjectFile(const std::filesystem::path& cfg) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(cfg)) {
        const std::string name = entry.path().filename().string();
        // Whatever else lies in the folder is taken in, so a temporary left behind appears as an
        // additional name when two results are compared.
        if (name.ends_with("_WatchFile.json") || name.ends_with(".yaml")) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        files[name] = std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    return files;
}

// Takes a snapshot after a successful generation, lets the next one fail at its final exchange and
// expects the folder to match the snapshot. Equal maps mean that no file was changed, lost or
// added.
TEST_F(GenerationTest, AGenerationThatFailsLateLeavesTheEarlierGenerationWholeAndTheDmsUnwritten) {
    ASSERT_EQ(Generate(DemoRequest(dms_->Endpoint()).dump()).status, 200);
    const auto cfg = service_->Root() / "proj" / "DemoPlant" / "cfg";
    const auto earlier = EveryProjectFile(cfg);
    // These three make sure that the snapshot holds a document, the mapping and the change list;
    // two empty snapshots would be equal too.
    ASSERT_TRUE(earlier.contains("PLCOpenXMLImportPLC.xml"));
    ASSERT_TRUE(earlier.contains("PLC1_Modbusmapping.json"));
    ASSERT_TRUE(earlier.contains("changes.json"));

    // The last exchange fails: everything of the new generation is made by then, and none of it may stay.
    FaultyDms refusing(dms_->Endpoint(), [](DmsExchange exchange, std::string&) {
        // The optional is spelled out because a bare response and std::nullopt have no common type
        // in a conditional expression.
        return exchange == DmsExchange::WriteBack
                   ? std::optional<test_support::FakeResponse>(test_support::FakeResponse{503, "", false})
                   : std::nullopt;
    });
    auto reply = Generate(DemoRequest(refusing.Endpoint()).dump());
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_EQ(EveryProjectFile(cfg), earlier) << "files of two generations, or a temporary left";
}

}  // namespace
}  // namespace kodrun::e2e
