/*
 * Compares each application's new Modbus points with its earlier mapping file, stages the new
 * file, and in a separate call sends the same points to the DMS. A failed staging or sending ends
 * its call at once, while a failed comparison only warns.
 */
#include "stcode/modbus_addressing.hpp"

#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "common/file_io.hpp"
#include "stcode/builder.hpp"
#include "stcode/modbus_mapping_changes.hpp"
#include "stcode/modbus_mapping_file.hpp"

namespace kodrun::stcode {
namespace {

std::vector<Change> MappingChanges(const ModbusAddressing& addressing, Progress& progress) {
    std::error_code code;
    std::string earlier;
    // Without an earlier file the text stays empty and the comparison still runs, against nothing.
    // With the error code passed, a failing lookup counts as no file instead of throwing.
    if (std::filesystem::exists(addressing.MappingFile, code)) {
        auto read = ReadTextFile(addressing.MappingFile);
        if (!read) {
            progress.UpdateWarning(kGenerateStep, read.error().text);
            return {};
        }
        earlier = std::move(*read);
    }
    auto changes = CompareModbusMapping(addressing.Application, earlier, addressing.Points);
    if (!changes) {
        progress.UpdateWarning(kGenerateStep, changes.error().text);
        return {};
    }
    return std::move(*changes);
}

}  // namespace

Result<std::vector<Change>> StageModbusMappingFiles(const std::vector<ModbusAddressing>& addressing,
                                                    StagedFiles& files, Progress& progress) {
    std::vector<Change> changes;
    for (const ModbusAddressing& application : addressing) {
        std::vector<Change> of_application = MappingChanges(application, progress);
        changes.insert(changes.end(), std::make_move_iterator(of_application.begin()),
                       std::make_move_iterator(of_application.end()));
        // The file is staged even when the comparison gave up, because that only yields an empty
        // change list.
        if (auto staged = files.Stage(application.MappingFile, EncodeModbusMappingFile(application.Points));
            !staged) {
            return fail(staged.error());
        }
    }
    return changes;
}

Result<void> WriteModbusAddressing(dms::SourceSystemHandler& dms,
                                   const std::vector<ModbusAddressing>& addressing) {
    // Applications sent before a failing one stay sent, and those after it are not tried.
    for (const ModbusAddressing& application : addressing) {
        if (auto written =
                dms.DMSSetModbusData(kModbusWhois, application.User, application.Points, application.Port);
            !written) {
            return fail(written.error());
        }
    }
    return {};
}

}  // namespace kodrun::stcode
