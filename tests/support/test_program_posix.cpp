// Started with posix_spawn: no shell, and nothing of this process reaches the program but the three
// standard streams (every descriptor here is opened close-on-exec).
#ifndef _WIN32

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/line_split.hpp"
#include "test_program.hpp"

// Runs a child program and tracks it by process id, pipes and exit code. Start opens the output
// ends, spawns, and keeps only the read ends and the id in Impl, which the other methods share.
// ReadLine and ReadToEnd both wait in Pump, which fills a buffer per stream, and then take from
// the buffer. Interrupt, WaitExit and Running go through Collect, the one place that reaps the
// child and records its exit code. Kill signals first and then waits through WaitExit, so
// destruction and move assignment also leave the child collected.
extern char** environ;

namespace kodrun::test_support {
namespace {

using Clock = std::chrono::steady_clock;

// How long the end waits for a killed program to be collected.
constexpr auto kKillWait = std::chrono::seconds(10);

// A normal exit with 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137, as shells report it.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

// Rounds up, since 0.4 ms cut to 0 would make poll return at once and the caller spin until the
// deadline. A passed deadline gives 0, and 90 s left gives 60,000, so callers must loop and check
// the deadline themselves.
int PollTimeout(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

const char* StreamName(Stream stream) {
    return stream == Stream::Out ? "standard output" : "standard error";
}

// A descriptor this side owns.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    // The source is left at -1, so only one object ever closes the descriptor.
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        // Without this check a self-move would close the descriptor it is meant to keep.
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { Close(); }

    int Get() const { return fd_; }
    // May be called repeatedly: -1 marks "nothing held", which is also what a failed open leaves
    // here.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// What the program's end of one output stream is: a descriptor to hand it, or none to leave it as it is.
struct ChildEnd {
    Descriptor fd;
    Descriptor read_end;  // this side's end, for a pipe
};

// Opens in this process, so a relative file path is resolved against this process's folder and not
// against Launch::Dir.
Result<ChildEnd> OpenChildEnd(const Output& output, Stream stream) {
    ChildEnd end;
    switch (output.kind) {
        case Output::Kind::Inherit:
            // Both descriptors stay at -1, so Start adds no dup2 and the program keeps this
            // process's stream.
            return end;
        case Output::Kind::Discard:
            end.fd = Descriptor(::open("/dev/null", O_WRONLY | O_CLOEXEC));
            if (end.fd.Get() < 0) return fail(ErrorKind::IO, "open /dev/null: {}", std::strerror(errno));
            return end;
        case Output::Kind::File:
            end.fd = Descriptor(::open(output.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            // A failed open stored -1, for which no close runs, so errno still holds the reason
            // from open.
            if (end.fd.Get() < 0)
                return fail(ErrorKind::IO, "open {}: {}", output.file.string(), std::strerror(errno));
            return end;
        case Output::Kind::Pipe: {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0)
                return fail(ErrorKind::IO, "pipe for {}: {}", StreamName(stream), std::strerror(errno));
            end.read_end = Descriptor(ends[0]);
            end.fd = Descriptor(ends[1]);
            return end;
        }
    }
    return end;
}

}  // namespace

struct TestProgram::Impl {
    struct Piped {
        Descriptor fd;
        // Bytes read but not yet handed out. They outlast a timeout, so a later call can complete
        // a line that came in parts.
        std::string buffer;
        // Stays true after the descriptor is closed at the stream's end; this tells a finished
        // pipe from a stream that was never piped.
        bool piped = false;
        bool ended = false;
    };

    pid_t pid = 0;
    bool own_group = true;
    // Readable once the program has ended: a wait with a limit without polling. Absent on kernels before 5.3.
    Descriptor exit_fd;
    // Set once, by Collect. From then on waitpid is not called again for this id.
    std::optional<int> exit_code;
    std::array<Piped, 2> streams;

    Piped& Of(Stream stream) { return streams[stream == Stream::Out ? 0 : 1]; }

    // Collects the program if it has ended.
    bool Collect() {
        // A second waitpid on a reaped child would fail and replace the real exit code with -1.
        if (exit_code) return true;
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(pid, &status, WNOHANG);
        } while (got < 0 && errno == EINTR);
        // With WNOHANG a result of 0 means the program still runs, and exit_code stays empty.
        if (got == pid) exit_code = ExitCodeOf(status);
        // ECHILD: collected elsewhere, which a test never does; it counts as ended.
        if (got < 0) exit_code = -1;
        return exit_code.has_value();
    }

    // Reads what has come on every open pipe until `done` holds for `wanted` or the deadline passes.
    template <typename Done>
    bool Pump(Stream wanted, Clock::time_point deadline, Done done) {
        for (;;) {
            // Checked before the wait, so data already buffered satisfies a call even with a limit
            // of zero.
            if (done(Of(wanted))) return true;
            std::array<pollfd, 2> watched{};
            std::array<Piped*, 2> owners{};
            nfds_t count = 0;
            for (auto& piped : streams) {
                // Streams that were not piped or have ended hold -1 and are left out of the poll.
                if (piped.fd.Get() < 0) continue;
                watched[count] = {piped.fd.Get(), POLLIN, 0};
                owners[count++] = &piped;
            }
            const int ready = ::poll(watched.data(), count, PollTimeout(deadline));
            if (ready < 0 && errno != EINTR) return false;
            if (ready == 0 && Clock::now() >= deadline) return false;
            for (nfds_t i = 0; i < count; ++i) {
                // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and
                // the read below then finds the end. After an interrupted poll the entries are
                // still zero, so nothing is read.
                if (watched[i].revents == 0) continue;
                char block[8192];
                const ssize_t got = ::read(watched[i].fd, block, sizeof block);
                if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                // Zero is the end of the stream, and other read errors are treated alike. Closing
                // the descriptor takes it out of the next round, where poll would otherwise report
                // the hang-up again at once.
                if (got <= 0) {
                    owners[i]->ended = true;
                    owners[i]->fd.Close();
                } else {
                    owners[i]->buffer.append(block, static_cast<size_t>(got));
                }
            }
        }
    }
};

TestProgram::TestProgram(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TestProgram::TestProgram(TestProgram&&) noexcept = default;
TestProgram& TestProgram::operator=(TestProgram&& other) noexcept {
    if (this != &other) {
        // The program held so far must be ended first; replacing impl_ alone would leave it
        // running and uncollected.
        if (impl_) Kill();
        impl_ = std::move(other.impl_);
    }
    return *this;
}
TestProgram::~TestProgram() {
    // A moved-from object has no impl_ and nothing to end.
    if (impl_) Kill();
}

Result<TestProgram> TestProgram::Start(const Launch& launch) {
    // Made absolute because the child changes to Launch::Dir before the program is executed, which
    // would shift the meaning of a relative path.
    std::vector<std::string> arguments{std::filesystem::absolute(launch.Program).string()};
    arguments.insert(arguments.end(), launch.Arguments.begin(), launch.Arguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        // The program receives C strings, so an argument of "a", NUL, "b" would arrive as just
        // "a".
        if (argument.find('\0') != std::string::npos)
            return fail(ErrorKind::InvalidInput, "an argument holds a NUL character");
        // These pointers lead into the strings of `arguments`, which must not be changed or
        // resized until the spawn is done.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    auto out = OpenChildEnd(launch.Out, Stream::Out);
    if (!out) return fail(out.error());
    auto err = OpenChildEnd(launch.Err, Stream::Err);
    if (!err) return fail(err.error());

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 does not carry close-on-exec, so descriptor 1 stays open in the
    // program while the original closes.
    if (out->fd.Get() >= 0) posix_spawn_file_actions_adddup2(&actions, out->fd.Get(), 1);
    if (err->fd.Get() >= 0) posix_spawn_file_actions_adddup2(&actions, err->fd.Get(), 2);
    if (!launch.Dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.Dir.c_str());
    // A group of its own, so that the end reaches what it starts. The signals a test may end it with
    // act as they would from a shell, whatever this process blocks or ignores.
    posix_spawnattr_setflags(&attributes, (launch.OwnGroup ? POSIX_SPAWN_SETPGROUP : 0) |
                                              POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Zero makes the child lead a group whose id is its own process id, which is why Kill can
    // signal -pid. Without POSIX_SPAWN_SETPGROUP the value has no effect.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signals;
    sigemptyset(&signals);
    // The attributes copy the set, so it is passed here while empty (nothing blocked) and then
    // filled and reused for the default actions.
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int number : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) sigaddset(&signals, number);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so it is not read from errno.
    if (spawned != 0) return fail(ErrorKind::IO, "start {}: {}", arguments[0], std::strerror(spawned));

    auto impl = std::make_unique<Impl>();
    impl->pid = pid;
    impl->own_group = launch.OwnGroup;
#ifdef SYS_pidfd_open
    // On failure this holds -1, and WaitExit falls back to short sleeps.
    impl->exit_fd = Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
    // Only the read ends move on. The write ends close with `out` and `err` when Start returns;
    // were one kept open here, the pipe would never report its end.
    impl->Of(Stream::Out).fd = std::move(out->read_end);
    impl->Of(Stream::Out).piped = launch.Out.kind == Output::Kind::Pipe;
    impl->Of(Stream::Err).fd = std::move(err->read_end);
    impl->Of(Stream::Err).piped = launch.Err.kind == Output::Kind::Pipe;
    return TestProgram(std::move(impl));
}

Result<std::optional<std::string>> TestProgram::ReadLine(std::chrono::milliseconds limit, Stream stream) {
    if (!impl_->Of(stream).piped) return fail(ErrorKind::InvalidInput, "{} is not piped", StreamName(stream));
    const bool complete = impl_->Pump(stream, Clock::now() + limit, [](const Impl::Piped& piped) {
        // The end also completes the wait, so a last line without a line break does not run into
        // the timeout.
        return piped.ended || piped.buffer.find('\n') != std::string::npos;
    });
    auto& piped = impl_->Of(stream);
    if (!complete)
        return fail(ErrorKind::Timeout, "no whole line on {} within {} ms", StreamName(stream),
                    limit.count());
    return TakeLine(piped.buffer, piped.ended);
}

Result<std::string> TestProgram::ReadToEnd(std::chrono::milliseconds limit, Stream stream) {
    if (!impl_->Of(stream).piped) return fail(ErrorKind::InvalidInput, "{} is not piped", StreamName(stream));
    const bool ended =
        impl_->Pump(stream, Clock::now() + limit, [](const Impl::Piped& piped) { return piped.ended; });
    if (!ended)
        return fail(ErrorKind::Timeout, "{} did not end within {} ms", StreamName(stream), limit.count());
    // Leaves the buffer empty, so another call after the end gives an empty string. After a
    // timeout the bytes stay for the next read.
    return std::exchange(impl_->Of(stream).buffer, std::string());
}

Result<void> TestProgram::Interrupt() {
    // Once collected, the id may already be another process's.
    if (impl_->Collect()) return fail(ErrorKind::InvalidInput, "the program has ended");
    // A program that ended just after the check keeps its id until it is collected, so the signal
    // cannot reach another process.
    if (::kill(impl_->pid, SIGINT) != 0)
        return fail(ErrorKind::InvalidInput, "interrupt: {}", std::strerror(errno));
    return {};
}

std::optional<int> TestProgram::WaitExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // Collect runs before the deadline check, so a limit of zero still reports a program that has
    // already ended.
    while (!impl_->Collect()) {
        if (Clock::now() >= deadline) return std::nullopt;
        if (impl_->exit_fd.Get() >= 0) {
            pollfd watched{impl_->exit_fd.Get(), POLLIN, 0};
            ::poll(&watched, 1, PollTimeout(deadline));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return impl_->exit_code;
}

bool TestProgram::Running() {
    return !impl_->Collect();
}

void TestProgram::Kill() {
    // The group outlives its leader while anything it started runs: it goes even when the program has
    // ended.
    if (impl_->own_group) {
        ::kill(-impl_->pid, SIGKILL);
    } else if (!impl_->Collect()) {
        ::kill(impl_->pid, SIGKILL);
    }
    // The signal only starts the end; this wait reaps the program so that no zombie remains, and
    // gives up after kKillWait.
    WaitExit(kKillWait);
}

std::int64_t TestProgram::Id() const {
    return impl_->pid;
}

std::filesystem::path FindProgram(const std::string& name) {
    // The error_code overload turns a missing path into false instead of an exception. The file
    // check is needed because directories commonly pass X_OK too.
    const auto runnable = [](const std::filesystem::path& path) {
        std::error_code ignored;
        return std::filesystem::is_regular_file(path, ignored) && ::access(path.c_str(), X_OK) == 0;
    };
    if (name.empty()) return {};
    // A name with a slash is a path already, so PATH is not consulted.
    if (name.find('/') != std::string::npos)
        return runnable(name) ? std::filesystem::path(name) : std::filesystem::path();
    const char* path = std::getenv("PATH");
    // For "/a::/b" the entries are "/a", an empty one that is skipped, and "/b". An unset PATH
    // gives no entries, and the first match wins.
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty entry would mean the working folder, which a test should not depend on.
        if (dir.empty()) continue;
        const auto candidate = std::filesystem::path(dir) / name;
        if (runnable(candidate)) return candidate;
    }
    return {};
}

}  // namespace kodrun::test_support

#endif
