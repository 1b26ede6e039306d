// Read from /proc: the start time in clock ticks since boot (field 22 of stat) and the first argument.
#ifndef _WIN32

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

#include "target/process_identity.hpp"

namespace kodrun::target {
namespace {

std::string ReadProcFile(std::int64_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fields after the program name, which is in parentheses and may hold anything.
std::vector<std::string> StatFields(const std::string& stat) {
    std::vector<std::string> fields;
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) return fields;
    std::string field;
    for (size_t i = name_end + 1; i < stat.size(); ++i) {
        if (stat[i] == ' ' || stat[i] == '\n') {
            if (!field.empty()) fields.push_back(std::move(field));
            field.clear();
        } else {
            field += stat[i];
        }
    }
    if (!field.empty()) fields.push_back(std::move(field));
    return fields;
}

bool StillRuns(const ProcessIdentity& identity) {
    auto now = IdentityOf(identity.Pid);
    return now && *now == identity;
}

bool WaitGone(const ProcessIdentity& identity, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (StillRuns(identity)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

Result<ProcessIdentity> IdentityOf(std::int64_t pid) {
    if (pid <= 0) return fail(ErrorKind::NotFound, "no process {}", pid);
    // Fields from the state on: state is the first, the start time the twentieth.
    const auto fields = StatFields(ReadProcFile(pid, "stat"));
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return fail(ErrorKind::NotFound, "no process {}", pid);
    // A process that is still starting shows no command line for a moment.
    std::string command_line = ReadProcFile(pid, "cmdline");
    for (int look = 0; command_line.empty() && look < 100; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        command_line = ReadProcFile(pid, "cmdline");
    }
    return ProcessIdentity{pid, fields[19], command_line.substr(0, command_line.find('\0'))};
}

bool EndProcessOf(const ProcessIdentity& identity, std::chrono::milliseconds grace) {
    if (identity.Program.empty() || !StillRuns(identity)) return false;
    const pid_t pid = static_cast<pid_t>(identity.Pid);
    // It led a group of its own when it was started; what it started went with it then.
    const pid_t target = ::getpgid(pid) == pid ? -pid : pid;
    ::kill(target, SIGTERM);
    if (!WaitGone(identity, grace)) {
        ::kill(target, SIGKILL);
        WaitGone(identity, grace);
    }
    return true;
}

}  // namespace kodrun::target

#endif
