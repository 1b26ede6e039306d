#pragma once
// The common interface of the project assemblers: one PLCopen XML document of one kind is built from
// the definition, the plant objects, the generated code and the library references of a PLC.
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_type.hpp"
#include "common/result.hpp"
#include "dms/dms_object.hpp"
#include "plcopen/plcopen_xml.hpp"
#include "stcode/st_code.hpp"

namespace kodrun::plcopen {

// The kind of document; the values are part of the interface.
enum class GenerateType : int {
    GenerateTypePLC = 0,    // a whole PLC: configuration, resources, device
    GenerateTypeApp = 1,    // the applications as payloads of the project extension data
    GenerateTypeFiles = 2,  // plain files: pous, global lists and libraries only
};

inline constexpr GenerateType GenerateTypePLC = GenerateType::GenerateTypePLC;
inline constexpr GenerateType GenerateTypeApp = GenerateType::GenerateTypeApp;
inline constexpr GenerateType GenerateTypeFiles = GenerateType::GenerateTypeFiles;

// The names the documents carry for the maker and the product. The maker's names are settings: the
// defaults are only what a build without configuration writes.
struct HeaderSettings {
    std::string CompanyShortName = "Norvik";
    std::string CompanyURL = "www.norvik-automation.example";
    std::string DevelopmentDepartment = "Norvik Engineering";
    std::string CompanyName = "Norvik Automation";
    std::string ProductName = "Norvik NG";
    std::string ProductVersion = "1.0.0";
    std::string ContentName = "Norvik NG PLC Code";
    std::string ProjectVersion = "0.0.1";
};

// The library references a document lists (the input of AddLibraries); separate from the `Library`
// payload element, which carries more.
namespace input {
struct Library {
    std::string Name;
    std::string Namespace;
    std::string DefaultResolution;  // written only when not empty
    std::string ResolverGuid;       // written only when not empty
    bool HideWhenReferencedAsDependency = false;
    bool PublishSymbolsInContainer = false;
    bool SystemLibrary = false;
    bool LinkAllContent = false;
};
using Libraries = std::vector<Library>;
}  // namespace input

// Operations in the order of the interface; the driver calls them in this order:
// SetNamespace, AddHeader, AddProjectInformation, AddConfiguration; per application AddApplication,
// AddTasks, AddGlobalVars, AddProgram, AddLibraries, TerminateResource, AddDevice,
// TerminateConfiguration; then AddProjectStructure and GetXML.
// A call out of that order is a programming error: it asserts in debug builds and returns an error
// in release builds, leaving the document as it was.
class PLCOpenXMLBuilder {
  public:
    virtual ~PLCOpenXMLBuilder() = default;

    // The application's resource; null for plain files.
    virtual Result<Resource*> AddApplication(const std::string& application) = 0;
    // The configuration; null for every kind but the whole PLC.
    virtual Result<Configuration*> AddConfiguration(const std::string& name) = 0;
    virtual Result<void> AddDevice(const catalogue::PLC& plc) = 0;
    virtual Result<void> AddGlobalVars(const dms::DMSObjects& objects, const catalogue::PLC& plc,
                                       const std::string& application) = 0;
    // Starts a new document; anything built before is dropped.
    virtual void AddHeader(std::string_view companyName, std::string_view companyURL,
                           std::string_view productName, std::string_view productVersion,
                           std::string_view contentName) = 0;
    virtual Result<void> AddLibraries(const std::string& application, const input::Libraries& libraries) = 0;
    virtual Result<void> AddProgram(const std::string& application, const dms::DMSObjects& objects,
                                    const stcode::STCodeList& codeList, const catalogue::PLC& plc) = 0;
    virtual Result<void> AddProjectInformation(std::string_view author, std::string_view company,
                                               std::string_view project, std::string_view title,
                                               std::string_view version) = 0;
    virtual Result<void> AddProjectStructure() = 0;
    virtual Result<void> AddTasks(const std::string& application,
                                  const catalogue::PLCDefinition& definition) = 0;
    // The document, which stays owned by the assembler.
    virtual Result<PLCOpenXML*> GetXML() = 0;
    virtual void SetNamespace(std::string_view library_namespace) = 0;
    virtual Result<void> TerminateConfiguration() = 0;
    virtual Result<void> TerminateResource(const std::string& application) = 0;
};

}  // namespace kodrun::plcopen
