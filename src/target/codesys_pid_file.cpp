/*
 * Keeps the identity of a process as one line of JSON beside the watch file and reads it back.
 * Reading tells three cases apart: no file gives nothing, a complete record gives the identity,
 * and everything else is an error, an empty file included.
 */
#include "target/codesys_pid_file.hpp"

#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"
#include "target/watch_file_handle.hpp"

namespace kodrun::target {
namespace {

// A pid file is one short line; anything longer is not one.
constexpr size_t kLongestPidFile = 64 * 1024;

}  // namespace

// Only the last extension is replaced: "watch.v2.json" gives "watch.v2.pid". Watch files in one
// folder that differ only in their extension would share a pid file.
std::filesystem::path PidFileOf(const std::filesystem::path& watch_file) {
    std::filesystem::path pid_file = watch_file;
    pid_file.replace_extension(".pid");
    return pid_file;
}

Result<void> WritePidFile(const std::filesystem::path& pid_file, const ProcessIdentity& identity) {
    const nlohmann::ordered_json record = {
        {"pid", identity.Pid}, {"started", identity.Started}, {"program", identity.Program}};
    std::string text;
    // dump() throws when a string is not valid UTF-8; the exception ends here as an error, before
    // anything is written.
    try {
        text = record.dump() + "\n";
    } catch (const nlohmann::json::exception& error) {
        return fail(ErrorKind::IO, "write {}: {}", Utf8Of(pid_file), error.what());
    }
    // Renamed into place: a link put there is replaced, not followed.
    return WriteFileAtomically(pid_file, text);
}

Result<std::optional<ProcessIdentity>> ReadPidFile(const std::filesystem::path& pid_file) {
    std::error_code code;
    // symlink_status looks at the link itself, so a link to a missing target counts as present and
    // goes on to Open instead of passing for no pid file.
    if (!std::filesystem::exists(std::filesystem::symlink_status(pid_file, code))) return std::nullopt;
    auto handle = WatchFileHandle::Open(pid_file, WatchFileHandle::Access::Read);
    if (!handle) return fail(handle.error());
    std::string text(kLongestPidFile, '\0');
    auto got = handle->ReadAt(0, text.data(), text.size());
    if (!got) return fail(got.error());
    // Cut to the bytes read, so that the parser gets the file's text without the rest of the
    // buffer.
    text.resize(*got);
    try {
        const auto record = nlohmann::json::parse(text);
        ProcessIdentity identity{record.at("pid").get<std::int64_t>(),
                                 record.at("started").get<std::string>(),
                                 record.at("program").get<std::string>()};
        // On POSIX, kill takes 0 and negative ids for process groups, so none of them may be
        // handed out as a process to end.
        if (identity.Pid <= 0)
            return fail(ErrorKind::InvalidInput, "{} is no pid file: no process id", Utf8Of(pid_file));
        return std::optional<ProcessIdentity>(std::move(identity));
    } catch (const nlohmann::json::exception& error) {
        return fail(ErrorKind::InvalidInput, "{} is no pid file: {}", Utf8Of(pid_file), error.what());
    }
}

void RemovePidFile(const std::filesystem::path& pid_file) {
    // A file that is already gone is no error, and other failures are dropped; the record then
    // stays for the next ReadPidFile.
    std::error_code ignored;
    std::filesystem::remove(pid_file, ignored);
}

}  // namespace kodrun::target
