#pragma once
// The CODESYS process that runs the watcher script, and the service-wide table of them.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "target/process.hpp"

namespace kodrun::target {

inline constexpr const char* kStateStarted = "started";
inline constexpr const char* kStateStopped = "stopped";
inline constexpr const char* kNoOutputLog = "error: wrong python file path or fatal error";
inline constexpr const char* kDefaultCodesysProfile = "CODESYS V3.5 SP19";
inline constexpr const char* kDefaultCodesysPath =
    "C:/Program Files/CODESYS 3.5.19.0/CODESYS/Common/CODESYS.exe";

class Watcher {
  public:
    // NewWatcher: an empty profile or path takes the default.
    Watcher(std::string profile, std::string codesys_path, std::string watch_file, std::string generator_url,
            Progress& progress);
    // Ends the process group if it still runs and waits for the watcher's threads.
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Runs CODESYS with the script on a thread of its own and returns at once; a second call is refused.
    Result<void> Start(const std::string& script_path, const std::string& project_root);

    std::string State() const;
    std::optional<std::string> Log() const;
    // Sleeps up to `limit`, woken at once when the watcher stops; true when it has stopped.
    bool WaitStoppedFor(std::chrono::milliseconds limit) const;
    // Ends the CODESYS process (asked first, forced after `grace`); the watcher then stops.
    void Terminate(std::chrono::milliseconds grace);
    // True once Terminate was called.
    bool Ending() const;

    const std::string CodesysProfile;
    const std::string CodesysPath;
    const std::string WatchFileName;
    const std::string GeneratorUrl;

  private:
    void Watch(std::string project_root);
    void CheckState();
    // Ends the process an earlier run of the service left serving this watch file, named by its pid file.
    void EndEarlierProcess(const std::filesystem::path& pid_file);
    // Log first, then the state, under one lock: whoever sees "stopped" finds the log.
    void SetStopped(const std::string& log);

    Progress& progress_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string python_watcher_file_;
    std::shared_ptr<ChildProcess> child_;
    std::string state_;
    std::optional<std::string> log_;
    std::string output_;
    bool terminating_ = false;
    std::thread runner_;
    std::thread monitor_;
};

// Profile and watch file to their watcher: generations of one project and profile share a CODESYS
// process, another project gets its own, and a watcher whose process has ended is replaced.
class WatcherTable {
  public:
    WatcherTable() = default;
    ~WatcherTable() { Shutdown(); }

    struct Found {
        std::shared_ptr<Watcher> watcher;
        bool made = false;  // a new watcher, not started yet
    };
    // Refused once the table has shut down, so no process outlives the service.
    Result<Found> FindOrAdd(const std::string& profile, const std::string& watch_file,
                            const std::string& codesys_path, const std::string& generator_url,
                            Progress& progress);

    // Ends every CODESYS process the table started; waits still running end at once.
    void Shutdown();

  private:
    std::mutex mutex_;
    bool shut_down_ = false;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<Watcher>> watchers_;
};

}  // namespace kodrun::target
