#pragma once
// A program started by a test or a benchmark: a path and an argument vector (no shell sees them), a working
// folder, and each of standard output and error sent to a file, to a pipe read line by line, or nowhere.
// Standard input is empty; the environment is this process's. The end of the object ends the program and
// everything it started. One file per platform implements it:
// - POSIX: the program leads a process group of its own; Interrupt is SIGINT to the program, the end is
//   SIGKILL to the group (a descendant that made a group of its own is not reached).
// - Windows: the program sits in a job object from its first instruction (it starts suspended until it is
//   assigned) and in a process group of its own; the end terminates the job, which holds every
//   descendant, and closing the job ends them too should this process die first. A new process group
//   ignores Ctrl+C, so Interrupt sends Ctrl+Break: the only console event that can be aimed at one group.
//   The program shares this process's console, without which no console event reaches it.
// Not for use from two threads at once.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace kodrun::test_support {

// Where one of a started program's output streams goes.
struct Output {
    enum class Kind { Discard, File, Pipe, Inherit };
    Kind kind = Kind::Discard;
    std::filesystem::path file;

    static Output Discard() { return {}; }
    // Created, or emptied when it exists.
    static Output ToFile(std::filesystem::path path) { return {Kind::File, std::move(path)}; }
    // Read with ReadLine and ReadToEnd.
    static Output Pipe() { return {Kind::Pipe, {}}; }
    // This process's own stream of the same kind.
    static Output Inherit() { return {Kind::Inherit, {}}; }
};

enum class Stream { Out, Err };

struct Launch {
    // Run as given, relative to this process's folder: no search (FindProgram searches).
    std::filesystem::path Program;
    // After the program's own name, which is the path.
    std::vector<std::string> Arguments;
    // Empty: this process's.
    std::filesystem::path Dir;
    Output Out;
    Output Err;
    // False: the program stays in this process's process group (POSIX), so that what ends that group
    // ends it too, and Interrupt and the end reach the program alone. On Windows it is in a job of its own
    // either way, and without a group of its own it cannot be sent Ctrl+Break.
    bool OwnGroup = true;
};

class TestProgram {
  public:
    // A program that cannot be started is an error.
    static Result<TestProgram> Start(const Launch& launch);

    TestProgram(TestProgram&&) noexcept;
    TestProgram& operator=(TestProgram&&) noexcept;
    ~TestProgram();

    // The next line of a piped stream, without its line break (a "\r" before it goes too); nothing once the
    // stream has ended, which is when the program and everything that inherited the stream are done with it.
    // An error when no whole line came within the limit or the stream is not piped. While it waits, it also
    // drains the other piped stream, so a program blocked on writing there cannot stall it.
    Result<std::optional<std::string>> ReadLine(std::chrono::milliseconds limit, Stream stream = Stream::Out);
    // What is left on a piped stream up to its end, as written.
    Result<std::string> ReadToEnd(std::chrono::milliseconds limit, Stream stream = Stream::Out);

    Result<void> Interrupt();
    // The exit code (POSIX: 128 + the signal that ended it; Windows: the code the program gave, such as
    // 0xC000013A after Ctrl+Break), or nothing when it still runs after the limit.
    std::optional<int> WaitExit(std::chrono::milliseconds limit);
    bool Running();
    // Ends the program and everything it started, and collects it; the destructor does the same.
    void Kill();

    // The operating system's process id.
    std::int64_t Id() const;

  private:
    struct Impl;
    explicit TestProgram(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The program of that name on PATH (on Windows also with each PATHEXT ending); empty when there is none.
std::filesystem::path FindProgram(const std::string& name);

// The exit code of a program the service's process layer ended: 128 + SIGTERM on POSIX systems, the code
// its job was ended with on Windows.
#ifdef _WIN32
inline constexpr int kEndedByServiceExitCode = 1;
#else
inline constexpr int kEndedByServiceExitCode = 143;
#endif

}  // namespace kodrun::test_support
