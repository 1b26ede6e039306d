/*
 * Generates a CODESYS project by exchanging lines of text with a CODESYS process through a watch
 * file. Generate builds the request and the project folder, then CodesysCommunication runs the
 * handshake: find or start the process, send the request, merge the export, ask for the import.
 * One Wait carries the file watcher, the line reader, the baseline stamp and the process through
 * these steps. A Send comes before the wait for its answer, because it sets the request id and the
 * baseline that the wait compares with.
 */
#include "target/generator_codesys.hpp"
#include "target/process.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/duration.hpp"
#include "common/file_io.hpp"
#include "common/name_uuid.hpp"
#include "common/utf8_path.hpp"
#include "plcopen/xml_file_writer.hpp"

namespace kodrun::target {
namespace {

// The project name comes from the DMS and ends up in paths: it must stay one folder below the root.
Result<void> CheckProjectName(const std::string& name) {
    // Joined to the root, these three would name the root itself or its parent instead of a folder
    // below it.
    if (name.empty() || name == "." || name == "..")
        return fail(ErrorKind::InvalidInput, "invalid project name '{}'", name);
    for (char c : name) {
        // Plain char may be signed: the UTF-8 byte 0xC3 would then be -61, fall below 0x20 and be
        // refused. As an unsigned byte it is 195 and passes.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
            return fail(ErrorKind::InvalidInput, "invalid project name '{}'", name);
    }
    return {};
}

// Time for a process that is being ended to go, and for its watcher to see it.
constexpr std::chrono::seconds kEndGrace{2};
constexpr std::chrono::seconds kEndedWait{10};

// Unique across runs of the service too, so that an answer left from an earlier run never matches.
std::string NewRequestId() {
    if (auto id = RandomUUID()) return FormatUUID(*id);
    // Shared by all calls, so two ids made at the same clock reading still differ; atomic, so that
    // concurrent calls never draw the same number.
    static std::atomic<unsigned> counter{0};
    return fmt::format("{}-{}", std::chrono::system_clock::now().time_since_epoch().count(), ++counter);
}

}  // namespace

GenerateResult GeneratorCodesys::Generate(const catalogue::PLCDefinition& definition,
                                          const catalogue::PLC& plc) {
    auto codesys_path = plc.GetCodesysPath();
    if (!codesys_path) return {"", codesys_path.error()};
    if (!ProgramExists(*codesys_path)) {
        return {"", Error::Of(ErrorKind::NotFound, fmt::format("codesys not found: '{}'", *codesys_path))};
    }
    // From here on a failure is put into this result, so the caller gets the summary text together
    // with the error.
    GenerateResult result{
        fmt::format("Generate type: '{}' on platform: '{}', tasks count: '{}'", definition.General.PLCType,
                    definition.General.Platform, definition.Tasks.size()),
        std::nullopt};

    const std::string template_path = fmt::format("{}/{}", TemplateDir, plc.GetTemplate());
    CodesysWatchFileContent request = NewWatchFileLog(template_path, plc.GetPersistenceMode(), definition);
    request.ProjectName = ProjectName;
    request.ProjectPath = fmt::format("{}/{}", ProjectPath, ProjectName);
    request.LibraryInfos = LibraryInfos;
    request.Protocols = Protocols;

    // Must come before the folder is created: the strings above only hold the name, while the
    // steps below act on it on disk.
    if (auto checked = CheckProjectName(ProjectName); !checked) {
        result.Error = checked.error();
        return result;
    }
    std::error_code code;
    if (!std::filesystem::is_directory(PathFromUtf8(request.ProjectPath), code)) {
        // On success this clears the code, so an error left by the look above, such as a missing
        // folder, is not taken for a failure here.
        std::filesystem::create_directories(PathFromUtf8(request.ProjectPath), code);
        if (code) {
            result.Error = Error::Of(ErrorKind::IO,
                                     fmt::format("mkdir {}: {}", request.ProjectPath, SystemErrorText(code)));
            return result;
        }
    }
    auto profile = plc.GetCodesysProfile();
    if (!profile) {
        result.Error = profile.error();
        return result;
    }
    server.AddState(fmt::format("starting codesys: {}", *profile), "");
    // One watch file per project and profile: root "/srv/proj", project "Line1" and profile "P1"
    // give "/srv/proj/Line1/cfg/P1_WatchFile.json".
    const std::string watch_file =
        fmt::format("{}/{}/cfg/{}_WatchFile.json", ProjectPath, ProjectName, *profile);
    if (auto done = CodesysCommunication(watch_file, *profile, *codesys_path, GeneratorUrl, request); !done) {
        result.Error = done.error();
    }
    return result;
}

Result<void> GeneratorCodesys::CodesysCommunication(const std::string& watch_file, const std::string& profile,
                                                    const std::string& codesys_path,
                                                    const std::string& address,
                                                    CodesysWatchFileContent& request) {
    if (address.empty()) return fail(ErrorKind::Internal, "no generator address for the codesys script");
    const std::string script_address = address.front() == ':' ? "127.0.0.1" + address : address;
    const std::string script = fmt::format("{}/codesysFileWatcher/codesys_filewatcher.py", GeneratorCfgDir);
    const CodesysLaunch launch{codesys_path, profile, script, ProjectPath, watch_file, script_address};
    if (auto checked = CheckLaunch(launch); !checked) return checked;

    // Both readers look at the same file: the first notices that it changed, the second reads what
    // was added. The process stays null until the table lookup below, so nothing may wait for an
    // answer before that.
    Wait wait{FileWatcher(PathFromUtf8(watch_file)),
              WatchFileLines(PathFromUtf8(watch_file), settings_.LongestAnswerLine),
              {},
              nullptr};
    if (std::error_code code; !std::filesystem::is_directory(wait.file.File.parent_path(), code)) {
        std::filesystem::create_directories(wait.file.File.parent_path(), code);
        if (code)
            return fail(ErrorKind::IO, "mkdir {}: {}", Utf8Of(wait.file.File.parent_path()),
                        SystemErrorText(code));
    }
    if (auto created = wait.file.Init(); !created) return created;
    auto baseline = wait.file.Stamp();
    if (!baseline) return fail(baseline.error());
    wait.baseline = *baseline;
    // Done before a process is started, so that an "idle" left in the file by an earlier run is
    // not taken for the readiness of the new one.
    if (auto skipped = wait.lines.SkipToEnd(); !skipped) return skipped;

    auto found = watchers_.FindOrAdd(profile, watch_file, codesys_path, script_address, server);
    if (!found) return fail(found.error());
    wait.watcher = found->watcher;
    // Only a newly made watcher is started and waited for; with a reused one the request goes out
    // at once.
    if (found->made) {
        if (auto started = wait.watcher->Start(script, ProjectPath); !started) return fail(started.error());
        if (auto ready = WaitForCodesysRespond(wait, {kMessageIdle}, "", "its start"); !ready)
            return fail(ready.error());
        std::this_thread::sleep_for(settings_.ReadyPause);
    }

    if (auto sent = Send(wait, request); !sent) return sent;
    auto answer =
        WaitForCodesysRespond(wait, {kMessageIdle, kMessageExportFile}, request.Id, "the request 'generate'");
    if (!answer) return fail(answer.error());
    // False means "idle", the first expected text: the request is finished and there is no export
    // to merge. Only "export file", the second, leads on to the merge and the import.
    if (!*answer) return {};

    auto merged = MergeExport();
    if (!merged) return fail(merged.error());
    if (!*merged) return {};

    // The same request goes out again with another function call. Send gives it a new id, so a
    // late answer to the first request cannot pass for the answer to this one.
    request.FunctionCall = kFunctionImportFile;
    if (auto sent = Send(wait, request); !sent) return sent;
    auto imported = WaitForCodesysRespond(wait, {kMessageIdle}, request.Id, "the request 'import file'");
    if (!imported) return fail(imported.error());
    return {};
}

Result<void> GeneratorCodesys::Send(Wait& wait, CodesysWatchFileContent& request) {
    request.Id = NewRequestId();
    // The baseline is taken before the line goes out, so an answer written at once is not missed.
    auto baseline = wait.file.Stamp();
    if (!baseline) return fail(baseline.error());
    wait.baseline = *baseline;
    std::string line;
    try {
        // dump() without an indent escapes line breaks inside strings and so yields exactly one
        // line, which the file's line-by-line reading needs. It throws on text that is not valid
        // UTF-8.
        line = nlohmann::ordered_json(request).dump();
    } catch (const nlohmann::json::exception& error) {
        return fail(ErrorKind::InvalidInput, "watch file request: {}", error.what());
    }
    return wait.lines.Append(line);
}

Result<bool> GeneratorCodesys::WaitForCodesysRespond(Wait& wait, const std::vector<std::string>& expected,
                                                     const std::string& id, const std::string& awaited) {
    using Clock = std::chrono::steady_clock;
    // A year stands for "no bound" and keeps the sum within the clock's range.
    const auto request_limit =
        std::min(settings_.RequestLimit, std::chrono::milliseconds(std::chrono::hours(24 * 365)));
    // Set once for the whole wait, so lines that are no answer cannot extend it.
    const auto deadline = Clock::now() + request_limit;
    // The pause between looks at the file is a wait on the process, so its end is noticed during
    // the pause too.
    auto pause = [&wait](std::chrono::milliseconds limit) { return wait.watcher->WaitStoppedFor(limit); };
    auto stopped_error = [&wait] { return Error{wait.watcher->Log().value_or(kNoOutputLog)}; };
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Ends the process as well as building the error, so it may be called only when the wait
        // is given up.
        auto past_deadline = [&] {
            return EndUnanswered(wait, fmt::format("{}: no answer to {} within {}", kNoRespond, awaited,
                                                   FormatDuration(settings_.RequestLimit)));
        };
        if (left <= std::chrono::milliseconds::zero()) return fail(past_deadline());
        auto seen = wait.file.WaitForChange(wait.baseline, std::min(settings_.RespondLimit, left), pause);
        if (!seen) {
            // When the process has stopped, its output explains more than the error from the file,
            // so it is reported instead.
            if (wait.watcher->State() == kStateStopped) return fail(stopped_error());
            return fail(seen.error());
        }
        if (*seen == FileWatcher::Seen::Stopped) return fail(stopped_error());
        if (*seen == FileWatcher::Seen::TimedOut) {
            // The wait had been cut to the time left, so the request's limit ran out and not the
            // limit for one change. With the defaults of 30 and 5 minutes, a wait begun at minute
            // 28 lasts 2 minutes and ends here.
            if (left < settings_.RespondLimit) return fail(past_deadline());
            return fail(EndUnanswered(wait, fmt::format("{}: the watch file did not change for {}",
                                                        kNoRespond, FormatDuration(settings_.RespondLimit))));
        }
        auto answer = ReadNewAnswer(wait, expected, id);
        if (!answer) return fail(answer.error());
        // A change without a matching answer leaves the inner optional empty and starts another
        // round.
        if (*answer) return **answer;
    }
}

Result<std::optional<bool>> GeneratorCodesys::ReadNewAnswer(Wait& wait,
                                                            const std::vector<std::string>& expected,
                                                            const std::string& id) {
    const std::string watch_file = Utf8Of(wait.lines.File());
    std::optional<bool> found;
    // A line that is no record counts only when it is the newest: a torn one before it is history.
    std::optional<Error> unreadable;
    auto take = [&](std::string_view line) -> Result<bool> {
        // A further line has come, so the unreadable one was not the newest and costs only a
        // warning. A broken line followed by a matching "idle" gives one warning and the answer
        // false; a broken line at the end fails below.
        if (unreadable) {
            server.UpdateWarning(
                "CodesysCommunication",
                fmt::format("skipped a line of the watch file {} that is no valid record ({})", watch_file,
                            unreadable->text));
            unreadable.reset();
        }
        auto answer = CodesysWatchFileContent::ReadAnswer(line, expected, id);
        // Only InvalidInput marks a line as unreadable; other errors end the reading at once.
        if (!answer && answer.error().kind == ErrorKind::InvalidInput) {
            unreadable = answer.error();
            return false;
        }
        if (!answer) return fail(answer.error());
        if (answer->answered) found = answer->second;
        return answer->answered;
    };
    if (auto read = wait.lines.ReadNew(take); !read) return fail(read.error());
    if (unreadable) {
        return fail(ErrorKind::Remote,
                    "codesys wrote a line to the watch file {} that is no valid record ({})", watch_file,
                    unreadable->text);
    }
    return found;
}

Error GeneratorCodesys::EndUnanswered(Wait& wait, const std::string& reason) {
    // The process may have stopped since the wait gave up; its own output is then the better
    // explanation than a time-out.
    if (wait.watcher->State() == kStateStopped) return Error{wait.watcher->Log().value_or(kNoOutputLog)};
    wait.watcher->Terminate(kEndGrace);
    // The outcome only chooses the wording; the error is a time-out either way.
    const bool ended = wait.watcher->WaitStoppedFor(kEndedWait);
    return Error::Of(ErrorKind::Timeout, fmt::format("{}; the process was still running and {}", reason,
                                                     ended ? "has been ended" : "is being ended"));
}

// False when the export equals the generated application byte for byte: nothing to import then.
Result<bool> GeneratorCodesys::MergeExport() {
    const std::string folder = fmt::format("{}/{}/cfg", ProjectPath, ProjectName);
    const std::filesystem::path export_path = PathFromUtf8(fmt::format("{}/{}.xml", folder, XMLExportName));
    const std::filesystem::path import_path =
        PathFromUtf8(fmt::format("{}/{}.xml", folder, XMLImportNameApp));
    auto exported = ReadTextFile(export_path);
    if (!exported) return fail(exported.error());
    auto generated = ReadTextFile(import_path);
    if (!generated) return fail(generated.error());
    if (*exported == *generated) return false;

    auto export_document = plcopen::PLCOpenXML::Decode(*exported);
    if (!export_document) return fail(export_document.error());
    auto import_document = plcopen::PLCOpenXML::Decode(*generated);
    if (!import_document) return fail(import_document.error());
    if (auto merged = export_document->AddDifference(*import_document); !merged) return fail(merged.error());
    // The merged document replaces the generated file and the export stays as it was. Since this
    // is the last step, a failed decode or merge leaves the generated file untouched.
    if (auto written = plcopen::WriteXMLFile(import_path, *export_document); !written)
        return fail(written.error());
    return true;
}

}  // namespace kodrun::target
