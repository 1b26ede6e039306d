#include "target/watcher.hpp"

#include <fmt/format.h>

#include "common/utf8_path.hpp"
#include "target/codesys_command.hpp"
#include "target/codesys_pid_file.hpp"

namespace kodrun::target {
namespace {

constexpr std::chrono::seconds kCheckStatePause{1};
// The process lives as long as the service and may print for days: its log keeps the latest output only.
constexpr size_t kKeptOutput = 64 * 1024;
constexpr std::chrono::seconds kShutdownGrace{2};

}  // namespace

// progress is kept by reference and used from the runner thread, so it must outlive the watcher.
Watcher::Watcher(std::string profile, std::string codesys_path, std::string watch_file,
                 std::string generator_url, Progress& progress)
    : CodesysProfile(profile.empty() ? kDefaultCodesysProfile : std::move(profile)),
      CodesysPath(codesys_path.empty() ? kDefaultCodesysPath : std::move(codesys_path)),
      WatchFileName(std::move(watch_file)),
      GeneratorUrl(std::move(generator_url)),
      progress_(progress) {}

Watcher::~Watcher() {
    // Terminate comes before the join because the runner reads until the process's output ends.
    // The runner joins monitor_ itself, so only runner_ is left to join here.
    Terminate(kShutdownGrace);
    if (runner_.joinable()) runner_.join();
}

Result<void> Watcher::Start(const std::string& script_path, const std::string& project_root) {
    std::lock_guard lock(mutex_);
    if (!state_.empty()) return fail(ErrorKind::Internal, "codesys watcher started twice");
    python_watcher_file_ = script_path;
    // Started before the runner exists, so a runner that ends at once cannot be overtaken by it.
    state_ = kStateStarted;
    runner_ = std::thread([this, project_root] { Watch(project_root); });
    return {};
}

std::string Watcher::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::optional<std::string> Watcher::Log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

bool Watcher::Ending() const {
    std::lock_guard lock(mutex_);
    return terminating_;
}

bool Watcher::WaitStoppedFor(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return state_ == kStateStopped; });
}

void Watcher::Terminate(std::chrono::milliseconds grace) {
    std::shared_ptr<ChildProcess> child;
    {
        std::lock_guard lock(mutex_);
        terminating_ = true;
        // The pointer is copied so that the process is ended without the lock: the runner needs
        // the mutex to store output lines meanwhile.
        child = child_;
    }
    if (child) child->Terminate(grace);
}

void Watcher::SetStopped(const std::string& log) {
    std::lock_guard lock(mutex_);
    // Watch and CheckState may both get here for one process; the later call must not overwrite
    // the log that readers may already have seen.
    if (state_ == kStateStopped) return;
    log_ = log.empty() ? std::string(kNoOutputLog) : log;
    state_ = kStateStopped;
    changed_.notify_all();
}

void Watcher::Watch(std::string project_root) {
    std::string script;
    {
        std::lock_guard lock(mutex_);
        script = python_watcher_file_;
    }
    progress_.LogInfo(fmt::format("start \"{}\" script engine and run script: '{}'", CodesysProfile, script));
    const CodesysLaunch launch{
        .CodesysPath = CodesysPath,
        .Profile = CodesysProfile,
        .ScriptPath = script,
        .ProjectRoot = project_root,
        .WatchFile = WatchFileName,
        .Address = GeneratorUrl,
    };
    const std::filesystem::path pid_file = PidFileOf(PathFromUtf8(WatchFileName));
    EndEarlierProcess(pid_file);
    auto started = StartCodesys(launch);
    if (!started) {
        progress_.LogErrorText(started.error().text);
        SetStopped(started.error().text);
        return;
    }
    std::shared_ptr<ChildProcess> child = std::move(*started);
    // Without the record a later run cannot end this process should this one die first; it runs anyway.
    auto identity = IdentityOf(child->Pid());
    if (identity) {
        if (auto written = WritePidFile(pid_file, *identity); !written)
            progress_.LogIWarn("codesys pid file not written: " + written.error().text);
    }
    bool terminating = false;
    {
        std::lock_guard lock(mutex_);
        child_ = child;
        terminating = terminating_;
    }
    // Ended while it was starting: the process must not outlive the service.
    if (terminating) child->Terminate(kShutdownGrace);
    monitor_ = std::thread([this] { CheckState(); });

    while (auto line = child->ReadLine()) {
        const std::string shown = MaskedOutputLine(*line);
        progress_.LogInfo("codesys: " + shown);
        std::lock_guard lock(mutex_);
        output_ += shown + "\n";
        if (output_.size() > 2 * kKeptOutput) output_.erase(0, output_.size() - kKeptOutput);
    }
    const int code = child->Wait();
    progress_.LogInfo(fmt::format("codesys profile \"{}\" ended with exit code {}", CodesysProfile, code));
    // Only its own record: a watcher that replaced this one may have written its own meanwhile.
    if (identity) {
        if (auto recorded = ReadPidFile(pid_file); recorded && *recorded && **recorded == *identity)
            RemovePidFile(pid_file);
    }
    std::string output;
    {
        std::lock_guard lock(mutex_);
        output = output_;
    }
    SetStopped(output);
    monitor_.join();
}

void Watcher::EndEarlierProcess(const std::filesystem::path& pid_file) {
    auto recorded = ReadPidFile(pid_file);
    if (!recorded) {
        progress_.LogIWarn("codesys pid file ignored: " + recorded.error().text);
    } else if (*recorded && EndProcessOf(**recorded, kShutdownGrace)) {
        progress_.LogIWarn(fmt::format("ended codesys process {} ({}), which an earlier run left serving {}",
                                       (*recorded)->Pid, (*recorded)->Program, WatchFileName));
    }
    RemovePidFile(pid_file);
}

void Watcher::CheckState() {
    std::shared_ptr<ChildProcess> child;
    {
        std::lock_guard lock(mutex_);
        child = child_;
    }
    // An exit code of 0 does not stop the watcher here; Watch does that when the output ends.
    for (;;) {
        // The process may have failed while something it started still holds its output open.
        if (auto code = child->PeekExit(); code && *code > 0) {
            std::string output;
            {
                std::lock_guard lock(mutex_);
                output = output_;
            }
            SetStopped(output);
            return;
        }
        if (WaitStoppedFor(kCheckStatePause)) return;
    }
}

Result<WatcherTable::Found> WatcherTable::FindOrAdd(const std::string& profile, const std::string& watch_file,
                                                    const std::string& codesys_path,
                                                    const std::string& generator_url, Progress& progress) {
    std::shared_ptr<Watcher> replaced;
    Found found;
    {
        std::lock_guard lock(mutex_);
        if (shut_down_)
            return fail(ErrorKind::Internal, "the service is shutting down: codesys is not started");
        auto& slot = watchers_[{profile, watch_file}];
        // One being ended is as good as stopped: the next generation gets a new process.
        if (slot && slot->State() != kStateStopped && !slot->Ending()) return Found{slot, false};
        replaced = std::move(slot);
        slot = std::make_shared<Watcher>(profile, codesys_path, watch_file, generator_url, progress);
        found = {slot, true};
    }
    // Dropped outside the lock: its threads are ending, and ending them may take a moment.
    replaced.reset();
    return found;
}

void WatcherTable::Shutdown() {
    std::map<std::pair<std::string, std::string>, std::shared_ptr<Watcher>> watchers;
    {
        std::lock_guard lock(mutex_);
        shut_down_ = true;
        // Emptying the table under the lock lets the slow endings run without it, and a second
        // call, such as the destructor's, finds nothing to do.
        watchers.swap(watchers_);
    }
    for (auto& [key, watcher] : watchers) watcher->Terminate(kShutdownGrace);
    watchers.clear();
}

}  // namespace kodrun::target
