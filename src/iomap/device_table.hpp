#pragma once
// Collecting the devices of a document into the programs they belong to.
#include <filesystem>
#include <string>

#include "common/clock.hpp"
#include "common/result.hpp"
#include "common/written_time.hpp"
#include "iomap/io_config.hpp"
#include "iomap/program_model.hpp"

namespace kodrun::iomap {

inline constexpr const char* kModbusTCPTemplate = "NorvikRIOModbusTCP.tmpl";
inline constexpr const char* kSerialModbusTemplate = "NorvikSerialModbus.tmpl";

// One Data per program, each device appended in document order; the first device of a program fixes
// its template and namespace. The objects point into the document, which must outlive the table. The
// templates see `written` as the creation time.
Result<DeviceData> GetDeviceData(IOMapping& document, const std::string& application,
                                 const std::string& platform, const std::filesystem::path& template_folder,
                                 const WrittenTime& written = WrittenTime{Now(), false});

}  // namespace kodrun::iomap
