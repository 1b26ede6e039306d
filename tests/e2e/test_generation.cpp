#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "running_service.hpp"
#include "test_client.hpp"

namespace kodrun::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

std::filesystem::path DemoPlant() {
    return SourceDir() / "demo" / "plant.json";
}

// The DMS stand-in serving a plant (the demo plant unless named) on a free port, with its request log.
class DmsStandIn {
public:
    explicit DmsStandIn(const std::filesystem::path& plant = DemoPlant()) : dir_("dms") {
        process_ = std::make_unique<ServiceProcess>(
            std::vector<std::string>{"-port", "0", "-plant", plant.string(), "-log",
                                     (dir_.Path() / "requests.log").string()},
            dir_.Path(), "kodrunx-dms-sim");
        const std::string marker = "listening on http://127.0.0.1:";
        auto until = std::chrono::steady_clock::now() + 20s;
        while (port_ == 0 && std::chrono::steady_clock::now() < until && process_->Running()) {
            auto out = test_support::ReadLogFile((dir_.Path() / "kodrunx-dms-sim.out").string());
            if (auto at = out.find(marker); at != std::string::npos && out.find('\n', at) != std::string::npos) {
                port_ = static_cast<uint16_t>(std::stoi(out.substr(at + marker.size())));
            } else {
                std::this_thread::sleep_for(20ms);
            }
        }
    }
    uint16_t Port() const { return port_; }
    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_) + "/json_data"; }
    std::vector<json> Requests() const {
        std::vector<json> out;
        std::ifstream in(dir_.Path() / "requests.log");
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line)["request"]);
        return out;
    }

private:
    TempDir dir_;
    std::unique_ptr<ServiceProcess> process_;
    uint16_t port_ = 0;
};

json DemoRequest(const std::string& endpoint) {
    return {{"platform", "CODESYS"},    {"name", "PLC1"},          {"ip", "10.0.0.2"},
            {"subnet", "255.255.255.0"}, {"gateway", "10.0.0.1"},   {"port", 11740},
            {"plcType", "DemoControl S"}, {"protocol", "Modbus"},    {"libraryName", "NorvikLib"},
            {"libraryVersion", "1.0.0"},  {"source", {{"endpoint", endpoint}}}};
}

class GenerationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dms_ = new DmsStandIn();
        ASSERT_NE(dms_->Port(), 0) << "the DMS stand-in did not start";
        discovery_ = DiscoveryStandIn().release();
        service_ = new RunningService("generation", {}, discovery_->Port());
        ASSERT_TRUE(discovery_->WaitForRequests(2, 20s));
        port_ = PortOfRegistration(*discovery_);
    }
    static void TearDownTestSuite() {
        delete service_;
        delete discovery_;
        delete dms_;
    }

    static test_support::HttpReply Generate(const std::string& body) {
        auto reply = test_support::SendHttp(
            "127.0.0.1", port_, {"POST", "/v1/platforms/generatePLC", {{"Content-Type", "application/json"}}, body},
            120s);
        EXPECT_TRUE(reply) << reply.error().text;
        return reply ? *reply : test_support::HttpReply{};
    }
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

TEST_F(GenerationTest, RefusedRequestsAnswer400WithTheStageError) {
    struct Case {
        std::string name;
        json body;
        std::string error_start;
        std::string state_error;  // empty: no generation starts
    };
    auto request = DemoRequest(dms_->Endpoint());
    auto with = [&](const char* key, json value) {
        auto changed = request;
        changed[key] = std::move(value);
        return changed;
    };
    ReservedPort closed;
    auto dms_down = request;
    dms_down["source"]["endpoint"] = "http://127.0.0.1:" + std::to_string(closed.Port()) + "/json_data";
    const Case cases[] = {
        {"empty body", json::object(), "Key: 'PLCGeneral.Platform' Error:Field validation for 'Platform'", ""},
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
        EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.name << ": " << error;
        if (c.state_error.empty()) continue;
        auto state = LastState();
        EXPECT_EQ(state["Message"], "Finished with error") << c.name;
        EXPECT_EQ(state["Error"].get<std::string>().rfind(c.state_error, 0), 0u) << c.name << ": " << state;
    }
}

TEST_F(GenerationTest, DemoPlantGetsItsProgramsModbusAddressingAndPLCopenDocuments) {
    size_t before = dms_->Requests().size();
    auto reply = Generate(DemoRequest(dms_->Endpoint()).dump());
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, R"({"error":"generation stages after the PLCopen XML are not built yet"})");
    auto state = LastState();
    EXPECT_EQ(state["Error"], "GetTargetSystem: generation stages after the PLCopen XML are not built yet");

    // The project, the objects, the programs, every value of the plant in a single request, then the
    // Modbus addressing of the one application in a single write.
    auto requests = dms_->Requests();
    ASSERT_EQ(requests.size() - before, 5u);
    auto values = requests[requests.size() - 2]["get"];
    EXPECT_GT(values.size(), 20u);
    for (const auto& read : values) EXPECT_TRUE(read.contains("tag")) << read;

    const json& write = requests.back();
    EXPECT_EQ(write["whois"], "KodrunX");
    EXPECT_EQ(write["user"], "PLC1");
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
    EXPECT_EQ(mapped.size(), points);

    // The three PLCopen XML documents of the one application, each a whole document.
    for (const char* name : {"PLCOpenXMLImportPLC.xml", "PLCOpenXMLImportApp.xml", "PLCOpenXMLImportPLC1.xml"}) {
        std::ifstream file(project / "cfg" / name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project xmlns=")) << name;
        EXPECT_TRUE(text.ends_with("</project>")) << name;
        file.close();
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
    const std::vector<std::string> expected = {
        "Generating... - Initialisation",      "Generating... - Reading objects",
        "Generating... - Reading values",      "Generating... - Precompiling",
        "Generating... - Generate PLCOpenXML", "Finished with error"};
    EXPECT_EQ(messages, expected) << states->body;
}

TEST_F(GenerationTest, AProjectNameThatWouldLeaveTheProjectFolderIsRefusedBeforeAnyFolderIsMade) {
    TempDir plants("plant");
    nlohmann::ordered_json plant = nlohmann::ordered_json::parse(std::ifstream(DemoPlant()));
    plant["System:Project"] = "C:\\Plants\\..";
    std::ofstream(plants.Path() / "plant.json") << plant.dump();
    DmsStandIn dms(plants.Path() / "plant.json");
    ASSERT_NE(dms.Port(), 0) << "the DMS stand-in did not start";

    auto reply = Generate(DemoRequest(dms.Endpoint()).dump());
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body, R"({"error":"invalid project name '..': it must not be '.' or '..'"})");
    EXPECT_EQ(LastState()["Error"], "MakeDir: invalid project name '..': it must not be '.' or '..'");
    // "<project folder>/.." would be the service's own folder.
    EXPECT_FALSE(std::filesystem::exists(service_->Root() / "plc"));
    for (const auto& request : dms.Requests()) EXPECT_FALSE(request.contains("set")) << request;
}

}  // namespace
}  // namespace kodrun::e2e
