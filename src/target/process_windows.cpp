// CODESYS runs through the command interpreter with the command line the watcher script expects; texts
// the interpreter would act on are refused before anything starts.
#ifdef _WIN32

#include <cstdlib>
#include <mutex>
#include <thread>

#include <boost/process.hpp>
#include <boost/process/windows.hpp>

#include "target/process.hpp"

namespace kodrun::target {
namespace {

namespace bp = boost::process;

// An empty COMSPEC counts as unset, and the path is then built from SystemRoot.
std::string Interpreter() {
    if (const char* comspec = std::getenv("COMSPEC"); comspec && *comspec) return comspec;
    const char* root = std::getenv("SystemRoot");
    return std::string(root ? root : "") + "\\System32\\cmd.exe";
}

// Holds the interpreter's process together with its group. ReadLine, Wait and Terminate may run on
// different threads: mutex_ guards collected_ and the exit code, but not the output stream.
class WindowsChild final : public ChildProcess {
  public:
    WindowsChild(std::unique_ptr<bp::ipstream> output, bp::group group, bp::child child)
        : output_(std::move(output)), group_(std::move(group)), child_(std::move(child)) {}
    // Both destructors would otherwise end a process that still runs; dropping this object only
    // lets go of it, and Terminate is the way to end it.
    ~WindowsChild() override {
        group_.detach();
        child_.detach();
    }

    std::optional<std::string> ReadLine() override {
        std::string line;
        // getline removes the "\n" but leaves the "\r" of a Windows line end, which is cut off
        // below.
        if (!std::getline(*output_, line)) return std::nullopt;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

    int Wait() override {
        std::error_code ignored;
        // Waits without the lock; holding it here would block PeekExit and Terminate until the
        // process had ended.
        child_.wait(ignored);
        std::lock_guard lock(mutex_);
        collected_ = true;
        return child_.exit_code();
    }

    std::optional<int> PeekExit() override {
        std::lock_guard lock(mutex_);
        // The value comes from Wait, so a thread must be in Wait for this to turn from nothing
        // into an exit code.
        if (collected_) return child_.exit_code();
        return std::nullopt;
    }

    void Terminate(std::chrono::milliseconds) override {
        std::lock_guard lock(mutex_);
        if (collected_) return;
        std::error_code ignored;
        // Ending the group rather than the child matters: the child is the interpreter, and
        // CODESYS runs below it.
        group_.terminate(ignored);
    }

  private:
    std::unique_ptr<bp::ipstream> output_;
    bp::group group_;
    bp::child child_;
    std::mutex mutex_;
    bool collected_ = false;
};

}  // namespace

Result<void> CheckLaunch(const CodesysLaunch& launch) {
    return CheckInterpreterSafe(launch);
}

Result<std::unique_ptr<ChildProcess>> StartCodesys(const CodesysLaunch& launch) {
    const std::string interpreter = Interpreter();
    auto command = CodesysInterpreterCommand(launch, interpreter);
    if (!command) return fail(command.error());
    // Boost reports a failed pipe or process start by throwing; it becomes an error naming the
    // interpreter, which is the program started here.
    try {
        auto output = std::make_unique<bp::ipstream>();
        bp::group group;
        // The line goes to the interpreter as it is, with no further quoting.
        bp::child child(bp::cmd = *command, (bp::std_out & bp::std_err) > *output, group, bp::windows::hide);
        return std::make_unique<WindowsChild>(std::move(output), std::move(group), std::move(child));
    } catch (const std::exception& error) {
        return fail("start {}: {}", interpreter, error.what());
    }
}

}  // namespace kodrun::target

#endif
