/*
 * Runs generations against the simulated CODESYS and reads back what they leave on disk. A
 * Handshake holds the project root, a progress recorder and one GeneratorHandler, which repeated
 * calls of Generate share. Generate sets the simulator's mode, writes the project's application
 * file and then runs the generator. Afterwards the project's watch file, one JSON record per line,
 * tells who wrote what; Exchange reduces it to short texts that can be compared with kStart and
 * kRound, put together by Joined.
 */
#pragma once
// The handshake against the CODESYS stand-in, which KODRUNX_CODESYS_SIM_MODE steers: a project root, the
// generated application of each project, and the factory that keeps the CODESYS processes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/progress_recorder.hpp"
#include "common/utf8_path.hpp"
#include "environment_variable.hpp"
#include "target/generator_handler.hpp"
#include "target_fixture.hpp"
#include "temp_folder.hpp"

namespace kodrun::target {
namespace handshake {

using catalogue::test_support::TempFolder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Binary, so that line ends come back unchanged. A file that cannot be opened gives an empty text.
inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string Fixture() {
    return ReadAll(fs::path(KODRUN_SOURCE_DIR) / "tests/target/fixtures/application.xml");
}

inline std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(Utf8Of(entry.path().filename()));
    return names;
}

// A wait for one change gives up after `respond`, a wait for the answer to one request after `request`.
inline HandshakeSettings Limits(std::chrono::milliseconds respond, std::chrono::milliseconds request = 120s) {
    HandshakeSettings settings;
    settings.RespondLimit = respond;
    settings.ReadyPause = 0ms;
    settings.RequestLimit = request;
    return settings;
}

class Handshake {
  public:
    // With a `root` from outside, several Handshakes can work on the same projects; without one,
    // the projects lie in this object's own temporary folder.
    explicit Handshake(HandshakeSettings settings = Limits(60s), std::string url = ":9020",
                       std::optional<fs::path> root = std::nullopt)
        : root_path_(root ? *root : root_.Path() / "proj"),
          handler_(root_path_.string(), progress_, settings) {
        handler_.SetGeneratorUrl(std::move(url));
    }
    // The variable belongs to the whole test process, so a mode left behind would steer the tests
    // that follow.
    ~Handshake() { test_support::SetEnvironment("KODRUNX_CODESYS_SIM_MODE", std::nullopt); }

    GenerateResult Generate(const std::string& project, const std::string& mode = "") {
        test_support::SetEnvironment("KODRUNX_CODESYS_SIM_MODE", mode);
        const fs::path cfg = Project(project) / "cfg";
        fs::create_directories(cfg);
        // Written anew by every generation, as the pipeline does.
        std::ofstream(cfg / "PLCOpenXMLImportApp.xml", std::ios::binary) << Fixture();
        // The temporary stream above is closed by now, so the generator finds the whole file.
        auto generator = handler_.GetTargetSystem(project, fixture::Definition());
        EXPECT_TRUE(generator);
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded above and an empty result ends the call before the error is dereferenced.
        if (!generator) return {};
        (*generator)->SetXMLImportNameApp("PLCOpenXMLImportApp");
        (*generator)->SetXMLExportName("PLCOpenXMLExportApp");
        (*generator)->SetTemplateDir("templates");
        (*generator)->SetGeneratorCfgDir("../cfg/KodrunX");
        (*generator)->AddMainLibraryInformation(fixture::Definition().General, "libs");
        return (*generator)->Generate(fixture::Definition(), fixture::Plc());
    }

    fs::path Root() const { return root_path_; }
    fs::path Project(const std::string& name) const { return Root() / PathFromUtf8(name); }
    fs::path WatchFile(const std::string& project) const {
        return Project(project) / "cfg/Sim Profile_WatchFile.json";
    }
    // As the generator names it in its messages: put together from the project folder with "/".
    std::string WatchFileNamed(const std::string& project) const {
        return Utf8Of(root_path_) + "/" + project + "/cfg/Sim Profile_WatchFile.json";
    }

    // One entry per record: "<writer> <functionCall or message>"; lines that are no record are left out.
    std::vector<std::string> Exchange(const std::string& project) const {
        std::vector<std::string> lines;
        std::ifstream in(WatchFile(project));
        for (std::string line; std::getline(in, line);) {
            // The `false` turns off exceptions: a line that is not JSON gives a discarded value,
            // which is no object and is skipped.
            const auto record = nlohmann::json::parse(line, nullptr, false);
            if (!record.is_object()) continue;
            // A `functionCall` wins over a `message`: a record with writer `codesys-sim` and only
            // the message `idle` gives `codesys-sim idle`.
            lines.push_back(record.value("writer", "") + " " +
                            record.value("functionCall", record.value("message", "")));
        }
        return lines;
    }
    // Unlike Exchange, this throws when the file is missing or its first line is not JSON.
    nlohmann::json FirstLine(const std::string& project) const {
        std::ifstream in(WatchFile(project));
        std::string line;
        std::getline(in, line);
        return nlohmann::json::parse(line);
    }

    ProgressRecorder& Progress() { return progress_; }
    GeneratorHandler& Handler() { return handler_; }

  private:
    // The order counts: `root_path_` is built from `root_`, and `handler_` from `root_path_` and
    // `progress_`.
    TempFolder root_;
    fs::path root_path_;
    ProgressRecorder progress_;
    GeneratorHandler handler_;
};

// Joined({kStart, kRound, kRound}) gives nine entries: the start and two generations of four
// records each.
inline const std::vector<std::string> kStart = {"codesys-sim idle"};
inline const std::vector<std::string> kRound = {"codegenerator generate", "codesys-sim export file",
                                                "codegenerator import file", "codesys-sim idle"};

inline std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace handshake
}  // namespace kodrun::target
