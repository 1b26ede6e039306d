#pragma once
// The CODESYS generator: collects the libraries and the request, then runs the watch-file handshake with
// the CODESYS process of the PLC type's profile.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "target/file_watcher.hpp"
#include "target/generator_base.hpp"
#include "target/watch_file.hpp"
#include "target/watch_file_lines.hpp"
#include "target/watcher.hpp"

namespace kodrun::target {

inline constexpr std::chrono::minutes kDefaultCodesysRequestLimit{30};

struct HandshakeSettings {
    // Longest wait for one change of the watch file.
    std::chrono::milliseconds RespondLimit{std::chrono::seconds(300)};
    // Pause after the first "idle" of a new CODESYS process.
    std::chrono::milliseconds ReadyPause{std::chrono::seconds(1)};
    // Longest wait for the answer to one request, however often the file changes meanwhile.
    std::chrono::milliseconds RequestLimit{kDefaultCodesysRequestLimit};
    // Longest answer line taken from the watch file.
    size_t LongestAnswerLine = kDefaultLongestAnswerLine;
};

class GeneratorCodesys final : public GeneratorBase {
  public:
    GeneratorCodesys(std::string project_name, Progress& progress, WatcherTable& watchers,
                     HandshakeSettings settings = {})
        : GeneratorBase(std::move(project_name), progress, "codesys", true),
          watchers_(watchers),
          settings_(settings) {}

    GenerateResult Generate(const catalogue::PLCDefinition& definition, const catalogue::PLC& plc) override;

    // The whole handshake: start or reuse CODESYS, send the request, merge the export, ask for the import.
    Result<void> CodesysCommunication(const std::string& watch_file, const std::string& profile,
                                      const std::string& codesys_path, const std::string& address,
                                      CodesysWatchFileContent& request);

  private:
    struct Wait {
        FileWatcher file;
        WatchFileLines lines;
        FileStamp baseline;
        std::shared_ptr<Watcher> watcher;
    };
    // True when the answer was the second expected text. `id`: the request's, empty for the wait for
    // readiness; `awaited` names what is waited for in the error of a time-out.
    Result<bool> WaitForCodesysRespond(Wait& wait, const std::vector<std::string>& expected,
                                       const std::string& id, const std::string& awaited);
    // The answer among the lines that came since the last look, if one did.
    Result<std::optional<bool>> ReadNewAnswer(Wait& wait, const std::vector<std::string>& expected,
                                              const std::string& id);
    // A process that does not answer is ended, so that the next generation starts a new one.
    Error EndUnanswered(Wait& wait, const std::string& reason);
    Result<void> Send(Wait& wait, CodesysWatchFileContent& request);
    Result<bool> MergeExport();

    WatcherTable& watchers_;
    HandshakeSettings settings_;
};

}  // namespace kodrun::target
