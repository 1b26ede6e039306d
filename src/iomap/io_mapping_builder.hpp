#pragma once
// One IO mapping run for one application: read its document, collect the devices per program,
// generate the programs from the IO templates, build the IO map document and merge it into the PLC's.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "iomap/io_config.hpp"
#include "iomap/io_config_handler.hpp"
#include "iomap/io_map_document.hpp"
#include "iomap/program_declarations.hpp"
#include "iomap/program_model.hpp"
#include "plcopen/assembler_builder.hpp"
#include "plcopen/plcopen_xml.hpp"
#include "templating/template.hpp"

namespace kodrun::iomap {

inline constexpr const char* kMapFolder = "In-Outputs";
inline constexpr const char* kDefaultResource = "Application";

// The generator state the IO templates see as their data.
struct Builder {
    std::string Company;
    std::string Url;
    std::string Productname;
    std::string Version;
    std::string Modulname;
    std::string PLCName;
    std::string Author;
    std::string ProjectName;
    std::string GenerateText;
    std::optional<iomap::ModbusRTUGateway> ModbusRTUGateway;
    DeclarationHandler Dh;
    iomap::Libraries Libraries;
    std::string MapFolder;
    std::string TargetSystem;
    iomap::Declarations Declarations;
    Data* ObjectData = nullptr;

    const Declaration* GetDeclaration(const std::optional<std::string>& pou_name,
                                      const std::optional<std::string>& version) const;
};

struct IOMappingSettings {
    std::string Application;
    std::string Platform;
    // The folder searched for the IO mapping documents; "../dist" when empty.
    std::filesystem::path ProjectConfigDir;
    std::filesystem::path RIOLibsDir;
    std::filesystem::path TemplateDir;
    std::filesystem::path LibraryDir;
    std::string MapFolder = kMapFolder;
    plcopen::HeaderSettings Header;
    // Ids and times of what goes into the document.
    plcopen::DocumentStamp Stamp;
};

class IOMappingBuilder {
  public:
    IOMappingBuilder(IOMappingSettings settings, Progress& progress);

    // "no io mapping file found for '%s'" (of kind NotFound) when no document names the application.
    Result<void> ReadConfig();
    Result<void> GetDeviceData();
    // Generates the programs and the IO map document and merges it into the target, when there is one,
    // with the IO tasks in its resource of that name ("Application" when empty).
    Result<void> Generate(plcopen::PLCOpenXML* target, const std::string& resource_name);

    IOMapping& Document() { return IOMapping_; }
    const STCodeList& Programs() const { return programs_; }
    // The IO map document once generated (the target after a merge).
    plcopen::PLCOpenXML* GeneratedDocument() const;

  private:
    Result<void> GeneratePrograms(Builder& builder);
    Result<void> GenerateObject(Builder& builder, Object& object, ProgramUnderConstruction& program);
    Result<std::string> RunTemplate(Builder& builder, Data& data);
    Result<void> GeneratePLCOpenXML(Builder& builder);

    IOMapping IOMapping_;
    IOConfigHandler handler_;
    DeviceData device_data_;
    IOMappingSettings settings_;
    Progress& progress_;
    STCodeList programs_;
    std::unique_ptr<PLCOpenXMLBuilder> document_;
    std::map<std::string, std::shared_ptr<const templating::Template>> templates_;
};

}  // namespace kodrun::iomap
