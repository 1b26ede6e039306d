#pragma once
// The last stage of a generation: takes the written PLCopen XML files into the platform's engineering tool.
#include <optional>
#include <string>

#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_general.hpp"
#include "catalogue/plc_type.hpp"
#include "catalogue/protocols.hpp"
#include "common/result.hpp"
#include "iomap/io_map_builder.hpp"

namespace kodrun::target {

// The result text comes back with the error too, once the generator got far enough to form it.
struct GenerateResult {
    std::string Text;
    std::optional<kodrun::Error> Error;
};

class Generator {
  public:
    virtual ~Generator() = default;

    virtual void AddMainLibraryInformation(const catalogue::PLCGeneral& general,
                                           const std::string& library_dir) = 0;
    virtual void AddRIOLibrariesInformation(const catalogue::PLCDefinition& definition,
                                            const iomap::IOMapBuilderList& builders,
                                            const std::string& rio_libs_dir) = 0;
    virtual GenerateResult Generate(const catalogue::PLCDefinition& definition,
                                    const catalogue::PLC& plc) = 0;
    virtual const std::string& GetProjectDir() const = 0;
    virtual void SetGeneratorCfgDir(const std::string& folder) = 0;
    virtual void SetGeneratorUrl(const std::string& address) = 0;
    virtual void SetProjectDir(const std::string& folder) = 0;
    virtual void SetProtocols(const catalogue::PlatformProtocols& protocols) = 0;
    virtual void SetTemplateDir(const std::string& folder) = 0;
    virtual void SetXMLExportName(const std::string& name) = 0;
    virtual void SetXMLImportNameApp(const std::string& name) = 0;
};

}  // namespace kodrun::target
