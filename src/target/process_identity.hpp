#pragma once
// What names a running process beyond its id, which the system hands out again once it has ended: a pid
// file names a process by all of it, so that a later run of the service ends the CODESYS it started and
// never a stranger that got the same id. One file per platform implements it.
#include <chrono>
#include <cstdint>
#include <string>

#include "common/result.hpp"

namespace kodrun::target {

struct ProcessIdentity {
    std::int64_t Pid = 0;
    // The start time in the system's own form: only compared.
    std::string Started;
    // The program it was started as (POSIX: its first argument; Windows: its image file).
    std::string Program;
    bool operator==(const ProcessIdentity&) const = default;
};

// The identity of a running process; an error once it has ended.
Result<ProcessIdentity> IdentityOf(std::int64_t pid);

// Ends the process, and on POSIX the process group it leads, when it still runs with this identity:
// asked first, forced after `grace`. True when it was running and has been ended.
bool EndProcessOf(const ProcessIdentity& identity, std::chrono::milliseconds grace);

}  // namespace kodrun::target
