#pragma once
// The task layouts of the platforms, and the definition built from one for every generation request.
#include <filesystem>
#include <map>
#include <string>

#include "catalogue/plc_definition.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"

namespace kodrun::catalogue {

class PLCDefinitionHandler {
  public:
    PLCDefinitionHandler(std::filesystem::path definition_dir, Progress& progress);

    Result<void> Init();

    // A copy with task records of its own, so callers cannot reach the loaded catalogue.
    Result<PLCDefinition> GetDefinitionByPlatform(const std::string& platform) const;

    // The definition of the PLC a request asks for. A request without applications is given one named
    // like the PLC, in the caller's own record.
    Result<PLCDefinition> Generate(PLCGeneral request) const;

    const std::map<std::string, PLCDefinition>& Definitions() const { return definitions_; }
    const std::filesystem::path& DefinitionDir() const { return definition_dir_; }

  private:
    std::filesystem::path definition_dir_;
    Progress& progress_;
    std::map<std::string, PLCDefinition> definitions_;
};

}  // namespace kodrun::catalogue
