#pragma once
// The precompiler's Modbus addressing put to use once the documents are made: the mapping files staged
// with the generation's other files, and the addresses written back into the DMS.
#include <vector>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "common/staged_files.hpp"
#include "dms/source_system.hpp"
#include "stcode/change_list.hpp"
#include "stcode/precompiler.hpp"

namespace kodrun::stcode {

// Stages each application's mapping file and gives what its points change against the file still
// there. An earlier file that cannot be read or compared is a warning and compares nothing.
Result<std::vector<Change>> StageModbusMappingFiles(const std::vector<ModbusAddressing>& addressing,
                                                    StagedFiles& files, Progress& progress);

// Writes every application's addressing into the DMS, one request per application; the first failure
// ends it.
Result<void> WriteModbusAddressing(dms::SourceSystemHandler& dms,
                                   const std::vector<ModbusAddressing>& addressing);

}  // namespace kodrun::stcode
