// The executable runs directly with its argument vector: no command interpreter sees the project name
// that reaches the command line inside the watch file path.
#ifndef _WIN32

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/utf8_path.hpp"
#include "target/output_lines.hpp"
#include "target/process.hpp"

extern char** environ;

namespace kodrun::target {
namespace {

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

class PosixChild final : public ChildProcess {
  public:
    PosixChild(pid_t pid, int output) : pid_(pid), output_(output) {}
    ~PosixChild() override {
        if (output_ >= 0) ::close(output_);
    }

    std::optional<std::string> ReadLine() override {
        return lines_.Next([this](char* block, size_t size) -> long {
            for (;;) {
                const ssize_t got = ::read(output_, block, size);
                if (got < 0 && errno == EINTR) continue;
                return static_cast<long>(got);
            }
        });
    }

    int Wait() override {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) return exit_code_.load();
        }
        exit_code_ = ExitCodeOf(status);
        collected_ = true;
        return exit_code_;
    }

    std::optional<int> PeekExit() override {
        if (collected_) return exit_code_.load();
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
            if (collected_) return exit_code_.load();
            return std::nullopt;
        }
        if (info.si_pid != pid_) return std::nullopt;
        return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    }

    void Terminate(std::chrono::milliseconds grace) override {
        if (collected_) return;
        ::kill(-pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + grace;
        while (!PeekExit() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The group may hold more than CODESYS itself; what is left of it goes now.
        if (!collected_) ::kill(-pid_, SIGKILL);
    }

    std::int64_t Pid() const override { return pid_; }

  private:
    pid_t pid_;
    int output_;
    OutputLines lines_;
    std::atomic<int> exit_code_{0};
    std::atomic<bool> collected_{false};
};

}  // namespace

bool ProgramExists(const std::string& path) {
    std::error_code code;
    return std::filesystem::exists(PathFromUtf8(path), code);
}

Result<void> CheckLaunch(const CodesysLaunch&) {
    return {};
}

Result<std::unique_ptr<ChildProcess>> StartCodesys(const CodesysLaunch& launch) {
    std::vector<std::string> arguments = CodesysArguments(launch);
    arguments.insert(arguments.begin(), launch.CodesysPath);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return fail(ErrorKind::IO, "pipe: {}", std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    // Its own process group: a console interrupt of the service does not reach it, and ending the
    // group at shutdown ends whatever it started.
    // An empty signal mask: the service blocks SIGINT and SIGTERM in its threads, and ending the
    // program with a signal must still work.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, launch.CodesysPath.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_ends[1]);
    if (spawned != 0) {
        ::close(pipe_ends[0]);
        return fail(ErrorKind::IO, "start {}: {}", launch.CodesysPath, std::strerror(spawned));
    }
    return std::make_unique<PosixChild>(pid, pipe_ends[0]);
}

}  // namespace kodrun::target

#endif
