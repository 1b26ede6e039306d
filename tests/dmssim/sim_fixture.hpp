/*
 * Supplies the simulator tests with their inputs and shorthand: an inline plant, the path of the
 * demo plant on disk, a temporary folder, file readers and request builders. A path becomes a get
 * through Read, or through QueryRead when a pattern is to select below it. Ask wraps that get into
 * a request, passes it to the simulator and hands back the get results, from which PathsOf keeps
 * the paths for comparison.
 */
#pragma once
// A small plant and request builders shared by the stand-in's tests.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kodrunx-dms-sim/plant.hpp"
#include "kodrunx-dms-sim/simulator.hpp"

namespace kodrun::dmssim::test {

// Pump1 and Pump10, like PLC1 and PLC10, share a textual prefix, so code that matches by prefix
// instead of by whole path segment gives extra results. Bare values and records are mixed to cover
// both forms.
inline const char* kPlant = R"({
  "System:Project": "C:\\Plants\\Hall7",
  "BMO:T:Pump:OBJECT": "Pump", "BMO:T:Pump:Vers_": "1.0.0", "BMO:T:Pump:Program": "Normal",
  "PLC1:Area:Pump1:OBJECT": {"value": "Pump", "name": "Pump 1"},
  "PLC1:Area:Pump1:Vers_": "1.0.0",
  "PLC1:Area:Pump1:Program": "Normal",
  "PLC1:Area:Pump1:Mode": {"value": 1, "accType": "int16"},
  "PLC1:Area:Pump1:Cmd:On": false,
  "PLC1:Area:Pump10:OBJECT": {"value": "Pump", "name": "Pump 10"},
  "PLC1:Area:Pump10:Vers_": "1.0.0",
  "PLC1:Area:Pump10:Program": "Fast",
  "PLC1:Area:Valve:OBJECT": {"value": "AirValve", "name": "Valve"},
  "PLC1:Area:Valve:Vers_": "1.1.0",
  "PLC1:Area:Valve:Program": "Fast",
  "PLC10:Area:Pump:OBJECT": "Pump", "PLC10:Area:Pump:Vers_": "1.0.0"
})";

inline const std::string kDemoPlant = std::string(KODRUN_SOURCE_DIR) + "/demo/plant.json";

// A fresh folder per test, removed at its end.
class TempFolder {
  public:
    TempFolder() {
        // Shared by the instances in this process, so two folders made in one test end in
        // different numbers, such as -1 and -2.
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ =
            std::filesystem::temp_directory_path() /
            ("kodrun-dmssim-" + std::string(info ? info->name() : "test") + "-" + std::to_string(++counter));
        // Leftovers of an earlier run under the same name would otherwise reach this test.
        // Removing a path that does not exist does nothing.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // With an error code a failed removal is reported there instead of thrown; an exception
        // leaving a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty text.
inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A final newline adds no empty line: "a\n" gives one line, and empty text gives none.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ASSERT macros cannot be used in a function that returns a value, so a parse error is recorded as
// a failure and the test goes on with an empty plant.
inline Plant FixturePlant() {
    auto plant = Plant::Parse(kPlant);
    EXPECT_TRUE(plant) << plant.error().text;
    return plant ? std::move(*plant) : Plant();
}

inline dms::ReqGet Read(std::string path, Json ext_infos = nullptr, Json tag = nullptr) {
    dms::ReqGet read;
    read.Path = std::move(path);
    read.ShowExtInfos = std::move(ext_infos);
    read.Tag = std::move(tag);
    return read;
}

// Query is optional and must be emplaced before its fields are set. A MaxDepth of 0 still reaches
// below the path: the HTTP test reads at PLC1 and gets PLC1:Heating:Pump1:OBJECT.
inline dms::ReqGet QueryRead(std::string path, std::string path_pattern, Json ext_infos = nullptr,
                             Json tag = nullptr) {
    dms::ReqGet read = Read(std::move(path), std::move(ext_infos), std::move(tag));
    read.Query.emplace();
    read.Query->RegExPath = std::move(path_pattern);
    read.Query->MaxDepth = 0.0;
    return read;
}

inline std::vector<std::string> PathsOf(const std::vector<dms::ResGet>& results) {
    std::vector<std::string> paths;
    for (const auto& result : results) paths.push_back(result.Path);
    return paths;
}

inline std::vector<dms::ResGet> Ask(Simulator& simulator, dms::ReqGet read) {
    dms::Request request;
    request.AddGet({std::move(read)});
    return simulator.Handle(request).Response.Get;
}

}  // namespace kodrun::dmssim::test
