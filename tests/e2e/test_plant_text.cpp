// Plant text from the DMS and request fields against the real service: whatever they hold, none of it
// becomes code. A value that is no address or link is a warning and left out; a name that is no
// identifier stops the generation before anything is written.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dms_stand_in.hpp"
#include "running_service.hpp"
#include "test_client.hpp"

namespace kodrun::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Parsed anew on each call, so a test can edit its copy without affecting the next case. If the
// file cannot be opened, json::parse gets no input and throws, which fails the test.
json DemoPlantJson() {
    std::ifstream in(DemoPlant());
    return json::parse(in);
}

// The plant with every point of an object moved to another path.
void RenameObject(json& plant, const std::string& from, const std::string& to) {
    json renamed = json::object();
    for (auto& [key, value] : plant.items()) {
        // With start position 0, rfind can match only at the beginning, so this is a prefix test.
        // The added colon keeps siblings apart: moving PLC1:Heating:Pump1 leaves a key such as
        // PLC1:Heating:Pump10:Mode alone.
        const bool inside = key.rfind(from + ":", 0) == 0;
        // The kept rest begins at the colon: with PLC1:Heating:Pump2 moved to
        // PLC1:VAR_GLOBAL:Pump2, the key PLC1:Heating:Pump2:Mode becomes
        // PLC1:VAR_GLOBAL:Pump2:Mode. Only keys change; a value that links to the old path keeps
        // it.
        renamed[inside ? to + key.substr(from.size()) : key] = value;
    }
    // The result is built apart and swapped in at the end, because adding keys to the plant during
    // the loop would change what is being iterated.
    plant = std::move(renamed);
}

// Binary mode keeps line ends as the service wrote them. A file that cannot be opened reads as an
// empty string, so a test that needs the file has to look for something in it.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The search resumes behind each match, so matches do not overlap: "aa" occurs once in "aaa". The
// part must not be empty, or the position would never advance and the loop would not end.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class PlantTextTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        discovery_ = DiscoveryStandIn().release();
        service_ = new RunningService("plant-text", {}, discovery_->Port());
        PutDemoIOMapping(service_->Root() / "proj");
        // The service logs in and then registers, which makes two requests. Its port is read from
        // the registration, so asking before the second request has arrived would find nothing to
        // read.
        ASSERT_TRUE(discovery_->WaitForRequests(2, 20s));
        port_ = PortOfRegistration(*discovery_);
    }
    static void TearDownTestSuite() {
        // The service goes first, so that the discovery server it was pointed at outlives it.
        delete service_;
        delete discovery_;
    }

    struct Outcome {
        // Stays 0 when no HTTP answer came at all, which no expected status equals.
        int status = 0;
        std::string error;  // of the answer
        json states;
        // Every document and mapping file of the project, one after the other.
        std::string output;
    };

    // Generates the plant through a DMS stand-in of its own.
    static Outcome Generate(const json& plant, const json& request_changes = json::object()) {
        TempDir dir("plant");
        const auto plant_file = dir.Path() / "plant.json";
        std::ofstream(plant_file, std::ios::binary) << plant.dump();
        DmsStandIn dms(plant_file);
        EXPECT_NE(dms.Port(), 0) << "the DMS stand-in did not start";
        json request = DemoRequest(dms.Endpoint());
        // Replaces whole top-level fields: {"port": -5} overrides the port and leaves the other
        // demo fields as they are. The default empty object changes nothing.
        request.update(request_changes);
        auto reply = test_support::SendHttp(
            "127.0.0.1", port_,
            {"POST", "/v1/platforms/generatePLC", {{"Content-Type", "application/json"}}, request.dump()},
            120s);
        EXPECT_TRUE(reply) << reply.error().text;
        Outcome outcome;
        if (!reply) return outcome;
        outcome.status = reply->status;
        // Parsing without exceptions turns a body that is not JSON into a discarded value. That is
        // no object, so the error text stays empty and the test can still report the status.
        const json answer = json::parse(reply->body, nullptr, false);
        if (answer.is_object()) outcome.error = answer.value("error", "");
        auto states = test_support::HttpGet("127.0.0.1", port_, "/v1/external/generate/state");
        EXPECT_TRUE(states);
        if (states) outcome.states = json::parse(states->body)["Result"];
        // This folder belongs to the demo project. After a refused request it may still hold files
        // of an earlier generation, so the output says something about a plant only when the
        // status is 200.
        const auto cfg = service_->Root() / "proj" / "DemoPlant" / "cfg";
        for (const char* name : {"PLCOpenXMLImportPLC.xml", "PLCOpenXMLImportApp.xml",
                                 "PLCOpenXMLImportPLC1.xml", "PLC1_Modbusmapping.json"}) {
            outcome.output += ReadAll(cfg / name);
        }
        return outcome;
    }

    // Looks for the part anywhere in a row's Error text; rows without that field count as empty
    // and do not match.
    static bool HasRow(const json& states, const std::string& part) {
        for (const json& state : states) {
            if (state.value("Error", "").find(part) != std::string::npos) return true;
        }
        return false;
    }

    static inline test_support::FakeHttpServer* discovery_ = nullptr;
    static inline RunningService* service_ = nullptr;
    static inline uint16_t port_ = 0;
};

TEST_F(PlantTextTest, LinkValuesThatAreNotExactlyOneAddressOrLinkAreWarningsAndLeftOut) {
    struct Case {
        std::string point;
        std::string value;
        std::string warning;
        std::string never_in_output;
    };
    // Each value contains a well-formed address or link with more text around it. A reader that
    // took only the leading "%IX0.1", or searched for an address inside the comment, would accept
    // it. The last field is a fragment that would show up in the output if the value were copied.
    const std::vector<Case> cases = {
        {"PLC1:Heating:Pump1:Fb:Fault:PAR_IN", "%IX0.1; Heating.Pump2.Mode := 2",
         "PAR_IN: Heating.Pump1.Fb_Fault value: %IX0.1; Heating.Pump2.Mode := 2 not found", "Mode := 2"},
        {"PLC1:Heating:Pump1:Out:Start:PAR_OUT", "%QX0.0 := TRUE; %QX0.2",
         "PAR_OUT: Heating.Pump1.Out_Start value: %QX0.0 := TRUE; %QX0.2 not found", "%QX0.0 := TRUE"},
        {"PLC1:Heating:Pump1:Fb:Fault:PAR_IN", "FALSE; Heating.Pump1.Mode := 2 (* %IX0.1 *)",
         "PAR_IN: Heating.Pump1.Fb_Fault value: FALSE; Heating.Pump1.Mode := 2 (* %IX0.1 *) not found",
         "Mode := 2"},
        {"PLC1:Heating:Pump1:Fb:Fault:PAR_IN", "PLC1:Heating:TS_Heating:Release; Heating.Pump2.Mode := 2",
         "PAR_IN: Heating.Pump1.Fb_Fault value: PLC1:Heating:TS_Heating:Release; Heating.Pump2.Mode := 2 not "
         "found",
         "Mode := 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        json plant = DemoPlantJson();
        plant[c.point] = c.value;
        const Outcome outcome = Generate(plant);
        EXPECT_EQ(outcome.status, 200) << outcome.error;
        EXPECT_TRUE(HasRow(outcome.states, c.warning)) << outcome.states.dump(1);
        EXPECT_EQ(outcome.output.find(c.never_in_output), std::string::npos);
        // Would be a conversion call without a target type.
        EXPECT_EQ(outcome.output.find("TO_("), std::string::npos);
    }
}

// All three edits go into one plant, so the test also shows that a rejected value does not stop
// the other links from being written.
TEST_F(PlantTextTest, EveryLinkResolvesDespiteADanglingOneAndALinkFromBothEndsIsWrittenOnce) {
    json plant = DemoPlantJson();
    plant["PLC1:Heating:Pump1:Fb:Run:PAR_IN"] = "PLC1:Heating:Pump9:Out";
    // The time schedule's output now names the very input Pump1 reads from it.
    plant["PLC1:Heating:TS_Heating:Release:PAR_OUT"] = "PLC1:Heating:Pump1:Cmd:Auto";
    plant["PLC1:Heating:Pump1:Mode"] = "12:30";
    const Outcome outcome = Generate(plant);
    ASSERT_EQ(outcome.status, 200) << outcome.error;
    EXPECT_TRUE(
        HasRow(outcome.states, "PAR_IN: Heating.Pump1.Fb_Run value: PLC1:Heating:Pump9:Out not found"));
    EXPECT_TRUE(
        HasRow(outcome.states,
               "object 'PLC1:Heating:Pump1' point 'Mode': value '12:30' reads as an address or a link"));
    const std::string program =
        ReadAll(service_->Root() / "proj" / "DemoPlant" / "cfg" / "PLCOpenXMLImportPLC1.xml");
    // A count of exactly one proves two things: the assignment is present, and it is not doubled.
    // For Cmd_Auto both the schedule's PAR_OUT and the pump's own input describe the same
    // connection, which must give a single line.
    EXPECT_EQ(Occurrences(program, "%QX0.0 := Heating.Pump1.Out_Start;"), 1u);
    EXPECT_EQ(Occurrences(program, "Heating.Pump1.Cmd_Auto := Heating.TS_Heating.Release;"), 1u);
    EXPECT_EQ(outcome.output.find("TO_("), std::string::npos);
    EXPECT_EQ(outcome.output.find("12:30"), std::string::npos);
}

TEST_F(PlantTextTest, NamesThatAreNoIdentifiersStopTheGenerationBeforeAnythingIsWritten) {
    const std::string plain = "may hold only letters, digits and '_'";
    const std::string keyword = "is a keyword of Structured Text";
    struct Case {
        std::string name;
        std::function<void(json&)> edit;
        std::string error;
    };
    auto object_named = [](std::string name) {
        // The name is captured by value because the returned function runs later, when the
        // parameter of object_named is gone.
        return [name](json& plant) { RenameObject(plant, "PLC1:Heating:Pump1", "PLC1:Heating:" + name); };
    };
    // Not const, as the loops below append to it. The NUL case passes the length 5 explicitly;
    // without it the string would end after "Pu". Control characters are expected in escaped form,
    // so a newline appears as \x0a.
    std::vector<Case> cases = {
        {"program breaking out of its comment",
         [](json& plant) { plant["PLC1:Heating:Pump1:Program"] = "Normal *) Heating.Pump2.Mode := 2; (*"; },
         "object 'PLC1:Heating:Pump1' point 'Program': program 'Normal *) Heating.Pump2.Mode := 2; (*' is "
         "not "
         "an IEC identifier: it " +
             plain},
        {"program named by a keyword",
         [](json& plant) { plant["PLC1:Heating:Pump1:Program"] = "END_PROGRAM"; },
         "program 'END_PROGRAM' is not an IEC identifier: it " + keyword},
        {"group named by a keyword",
         [](json& plant) { RenameObject(plant, "PLC1:Heating:Pump2", "PLC1:VAR_GLOBAL:Pump2"); },
         "group 'VAR_GLOBAL' is not an IEC identifier: it " + keyword},
        {"ten thousand characters", object_named(std::string(10000, 'P')), "it is 10000 characters long"},
        {"a newline", object_named("Pu\nmp"),
         "object name 'Pu\\x0amp' is not an IEC identifier: it " + plain},
        {"a NUL", object_named(std::string("Pu\0mp", 5)),
         "object name 'Pu\\x00mp' is not an IEC identifier: it " + plain},
    };
    for (const char* name :
         {"Pu'mp", "Pu\"mp", "Pu;mp", "Pu*)mp", "Pu mp", "Pu.mp", "Pu(mp", "Pump[0]", "Pu<mp", "{{.Pump}}"}) {
        cases.push_back({name, object_named(name),
                         "object name '" + std::string(name) + "' is not an IEC identifier: it " + plain});
    }
    for (const char* name : {"IF", "END_IF", "END_PROGRAM", "VAR_GLOBAL"}) {
        cases.push_back({name, object_named(name),
                         "object name '" + std::string(name) + "' is not an IEC identifier: it " + keyword});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        json plant = DemoPlantJson();
        c.edit(plant);
        // A project of its own, to show that not even its folder is made.
        const std::string project = "Refused" + std::to_string(i);
        // The last part of the path names the project folder: case 0 would create proj/Refused0,
        // which is the folder checked below.
        plant["System:Project"] = "C:\\Projects\\" + project;
        const Outcome outcome = Generate(plant);
        EXPECT_EQ(outcome.status, 400);
        EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
        EXPECT_FALSE(std::filesystem::exists(service_->Root() / "proj" / project));
    }
}

TEST_F(PlantTextTest, RequestFieldsThatReachTheProjectAreChecked) {
    struct Case {
        json changes;
        std::string error;
    };
    // The inner braces build a JSON object with one field, which Generate merges over the demo
    // request. The plant stays unchanged, so the refusal can only come from that field.
    const Case cases[] = {
        {{{"port", -5}}, "port -5 must be between 1 and 65535"},
        {{{"libraryName", "Norvik\"Lib"}},
         "libraryName 'Norvik\"Lib' is not an IEC identifier: it may hold only letters, digits and '_'"},
        {{{"libraryName", "END_VAR"}}, "libraryName 'END_VAR' is not an IEC identifier"},
        {{{"libraryVendor", "Norvik), Evil (X"}}, "libraryVendor 'Norvik), Evil (X' must not contain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changes.dump());
        const Outcome outcome = Generate(DemoPlantJson(), c.changes);
        EXPECT_EQ(outcome.status, 400);
        // The answer must begin with the expected text but may go on, which lets a case give only
        // the start of a long message.
        EXPECT_EQ(outcome.error.rfind(c.error, 0), 0u) << outcome.error;
    }
}

}  // namespace
}  // namespace kodrun::e2e
