/*
 * Starts the plant simulator as a child process on a free port and gives tests the files and
 * request they need to work against it. The constructor polls the simulator's output file until
 * the port appears there; the requests it served are read back later from its log in the same
 * folder.
 */
#include "dms_stand_in.hpp"

#include <fstream>
#include <thread>

#include "test_client.hpp"

namespace kodrun::e2e {

using json = nlohmann::json;
using namespace std::chrono_literals;

std::filesystem::path DemoPlant() {
    return SourceDir() / "demo" / "plant.json";
}

DmsStandIn::DmsStandIn(const std::filesystem::path& plant) : dir_("dms") {
    process_ = std::make_unique<ServiceProcess>(
        std::vector<std::string>{"-port", "0", "-plant", plant.string(), "-log",
                                 (dir_.Path() / "requests.log").string()},
        dir_.Path(), "kodrunx-dms-sim");
    const std::string marker = "listening on http://127.0.0.1:";
    auto until = std::chrono::steady_clock::now() + 20s;
    // The port stays 0 when the simulator ends early or 20 seconds pass.
    while (port_ == 0 && std::chrono::steady_clock::now() < until && process_->Running()) {
        auto out = test_support::ReadLogFile((dir_.Path() / "kodrunx-dms-sim.out").string());
        // The line break is required because the file may be read in mid-write: "...:543" without
        // it could be the start of 54321.
        if (auto at = out.find(marker); at != std::string::npos && out.find('\n', at) != std::string::npos) {
            port_ = static_cast<uint16_t>(std::stoi(out.substr(at + marker.size())));
        } else {
            std::this_thread::sleep_for(20ms);
        }
    }
}

std::vector<json> DmsStandIn::Requests() const {
    std::vector<json> out;
    std::ifstream in(dir_.Path() / "requests.log");
    // Every line of the log must be a JSON object of its own; just its "request" member is kept,
    // in the order logged.
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line)["request"]);
    return out;
}

std::filesystem::path PutDemoIOMapping(const std::filesystem::path& projects) {
    const auto cfg = projects / "DemoPlant" / "cfg";
    std::filesystem::create_directories(cfg);
    std::filesystem::copy_file(SourceDir() / "demo" / "iomapping" / "PLC1_IOMapping.yaml",
                               cfg / "PLC1_IOMapping.yaml",
                               std::filesystem::copy_options::overwrite_existing);
    return cfg;
}

json DemoRequest(const std::string& endpoint) {
    return {{"platform", "CODESYS"},
            {"name", "PLC1"},
            {"ip", "10.0.0.2"},
            {"subnet", "255.255.255.0"},
            {"gateway", "10.0.0.1"},
            {"port", 11740},
            {"plcType", "DemoControl S"},
            {"protocol", "Modbus"},
            {"libraryName", "NorvikLib"},
            {"libraryVersion", "1.0.0"},
            {"source", {{"endpoint", endpoint}}}};
}

}  // namespace kodrun::e2e
