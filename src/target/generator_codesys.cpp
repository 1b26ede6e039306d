#include "target/generator_codesys.hpp"
#include "target/process.hpp"

#include <filesystem>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"
#include "plcopen/xml_file_writer.hpp"

namespace kodrun::target {
namespace {

// The project name comes from the DMS and ends up in paths: it must stay one folder below the root.
Result<void> CheckProjectName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return fail(ErrorKind::InvalidInput, "invalid project name '{}'", name);
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
            return fail(ErrorKind::InvalidInput, "invalid project name '{}'", name);
    }
    return {};
}

}  // namespace

GenerateResult GeneratorCodesys::Generate(const catalogue::PLCDefinition& definition,
                                          const catalogue::PLC& plc) {
    auto codesys_path = plc.GetCodesysPath();
    if (!codesys_path) return {"", codesys_path.error()};
    if (!ProgramExists(*codesys_path)) {
        return {"", Error::Of(ErrorKind::NotFound, fmt::format("codesys not found: '{}'", *codesys_path))};
    }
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

    if (auto checked = CheckProjectName(ProjectName); !checked) {
        result.Error = checked.error();
        return result;
    }
    std::error_code code;
    if (!std::filesystem::is_directory(PathFromUtf8(request.ProjectPath), code)) {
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

    Wait wait{FileWatcher(PathFromUtf8(watch_file)), {}, nullptr};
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

    auto found = watchers_.FindOrAdd(profile, watch_file, codesys_path, script_address, server);
    if (!found) return fail(found.error());
    wait.watcher = found->watcher;
    if (found->made) {
        if (auto started = wait.watcher->Start(script, ProjectPath); !started) return fail(started.error());
        if (auto ready = WaitForCodesysRespond(wait, {kMessageIdle}); !ready) return fail(ready.error());
        std::this_thread::sleep_for(settings_.ReadyPause);
    }

    if (auto sent = Send(wait, request); !sent) return sent;
    auto answer = WaitForCodesysRespond(wait, {kMessageIdle, kMessageExportFile});
    if (!answer) return fail(answer.error());
    if (!*answer) return {};

    auto merged = MergeExport();
    if (!merged) return fail(merged.error());
    if (!*merged) return {};

    request.FunctionCall = kFunctionImportFile;
    if (auto sent = Send(wait, request); !sent) return sent;
    auto imported = WaitForCodesysRespond(wait, {kMessageIdle});
    if (!imported) return fail(imported.error());
    return {};
}

Result<void> GeneratorCodesys::Send(Wait& wait, const CodesysWatchFileContent& request) {
    // The baseline is taken before the line goes out, so an answer written at once is not missed.
    auto baseline = wait.file.Stamp();
    if (!baseline) return fail(baseline.error());
    wait.baseline = *baseline;
    return plcopen::WriteJsonFile(wait.file.File, nlohmann::ordered_json(request), true);
}

Result<bool> GeneratorCodesys::WaitForCodesysRespond(Wait& wait, const std::vector<std::string>& expected) {
    const Error stopped = Error::Of(ErrorKind::Remote, "codesys stopped");
    auto pause = [&wait](std::chrono::milliseconds limit) { return wait.watcher->WaitStoppedFor(limit); };
    for (;;) {
        auto line = wait.file.WatchReturnLastLine(wait.baseline, settings_.RespondLimit, pause, stopped);
        if (!line) {
            if (wait.watcher->State() == kStateStopped)
                return fail(Error::Of(ErrorKind::Remote, wait.watcher->Log().value_or(kNoOutputLog)));
            return fail(line.error());
        }
        auto answer = CodesysWatchFileContent::ReadAnswer(*line, expected);
        if (!answer) return fail(answer.error());
        if (answer->answered) return answer->second;
    }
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
    if (auto written = plcopen::WriteXMLFile(import_path, *export_document); !written)
        return fail(written.error());
    return true;
}

}  // namespace kodrun::target
