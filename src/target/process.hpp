#pragma once
// A started CODESYS process: its own process group, standard output and error merged into one pipe.
// One file per platform implements it; nothing else here calls the operating system.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "target/codesys_command.hpp"

namespace kodrun::target {

class ChildProcess {
  public:
    virtual ~ChildProcess() = default;

    // The next line of the output, without its line break; nothing once the output has ended.
    virtual std::optional<std::string> ReadLine() = 0;
    // Waits for the end and returns the exit code (128 + the signal when a signal ended it).
    virtual int Wait() = 0;
    // The exit code once the process has ended, nothing while it runs; never collects the process, so it
    // may be called while another thread waits.
    virtual std::optional<int> PeekExit() = 0;
    // Ends the process group: asked first, forced after `grace`. Nothing once the process was collected.
    virtual void Terminate(std::chrono::milliseconds grace) = 0;
    virtual std::int64_t Pid() const = 0;
};

// Whether the program at this path exists; on Windows one named without its extension is looked for with
// ".exe", as the command interpreter that starts it does.
bool ProgramExists(const std::string& path);

// Refuses the launch before anything starts when this platform cannot pass one of its texts safely.
Result<void> CheckLaunch(const CodesysLaunch& launch);

// Starts CODESYS with the watcher script; a program that cannot be started is an error.
Result<std::unique_ptr<ChildProcess>> StartCodesys(const CodesysLaunch& launch);

}  // namespace kodrun::target
