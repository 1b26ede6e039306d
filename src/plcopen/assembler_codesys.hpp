#pragma once
// The assembler of the CODESYS platform. The assembler of the second platform differs only in a few
// settings, which the dialect below gathers.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/progress.hpp"
#include "plcopen/assembler_builder.hpp"
#include "plcopen/object_ids.hpp"

namespace kodrun::plcopen {

inline constexpr std::string_view kTc6Namespace200 = "http://www.plcopen.org/xml/tc6_0200";
inline constexpr std::string_view kTc6Namespace201 = "http://www.plcopen.org/xml/tc6_0201";
inline constexpr std::string_view kXmlSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kXmlSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// What distinguishes the platforms' documents.
struct AssemblerDialect {
    std::string_view xmlns = kTc6Namespace200;
    // Names of project information, applications, task settings, global lists and their entries, and
    // the object ids of tasks, lists, resources and the configuration, without the namespace base.
    bool relative_data_names = false;
    // Tasks get their interval from the task-time conversion; otherwise the cycle as written.
    bool convert_task_time = true;
    // Objects of the general type "*" are left out; otherwise only objects without type.
    bool skip_general_type = true;
    // Structure members marked no-init are left out and their names get "_" for ":".
    bool plain_structure_members = true;
    std::vector<Connector> connectors{Connector{}};
};

class PLCOpenXMLCodesys : public PLCOpenXMLBuilder {
  public:
    PLCOpenXMLCodesys(GenerateType kind, Progress& server, DocumentStamp stamp = {})
        : PLCOpenXMLCodesys(kind, server, AssemblerDialect{}, stamp) {}

    Result<Resource*> AddApplication(const std::string& application) override;
    Result<Configuration*> AddConfiguration(const std::string& name) override;
    Result<void> AddDevice(const catalogue::PLC& plc) override;
    Result<void> AddGlobalVars(const dms::DMSObjects& objects, const catalogue::PLC& plc,
                               const std::string& application) override;
    void AddHeader(std::string_view companyName, std::string_view companyURL, std::string_view productName,
                   std::string_view productVersion, std::string_view contentName) override;
    Result<void> AddLibraries(const std::string& application, const input::Libraries& libraries) override;
    Result<void> AddProgram(const std::string& application, const dms::DMSObjects& objects,
                            const stcode::STCodeList& codeList, const catalogue::PLC& plc) override;
    Result<void> AddProjectInformation(std::string_view author, std::string_view company,
                                       std::string_view project, std::string_view title,
                                       std::string_view version) override;
    Result<void> AddProjectStructure() override;
    Result<void> AddTasks(const std::string& application,
                          const catalogue::PLCDefinition& definition) override;
    Result<PLCOpenXML*> GetXML() override;
    void SetNamespace(std::string_view library_namespace) override {
        Namespace = std::string(library_namespace);
    }
    Result<void> TerminateConfiguration() override;
    Result<void> TerminateResource(const std::string& application) override;

    // The project tree of what the structure of the application is built from: the configuration,
    // the application's resource, or the whole document, by kind.
    Result<std::optional<Object>> GetObjectInterface(const std::string& application) const;
    // The IO mapping is added by its own builder.
    Result<void> AddIOMapping() { return {}; }

    GenerateType Kind() const { return GenerateType_; }
    const std::string& GetNamespace() const { return Namespace; }

  protected:
    PLCOpenXMLCodesys(GenerateType kind, Progress& server, AssemblerDialect dialect, DocumentStamp stamp)
        : GenerateType_(kind), server_(server), dialect_(std::move(dialect)), stamp_(stamp) {}

  private:
    bool Holds() const { return GenerateType_ != GenerateTypeFiles; }
    // The data name of a payload kind that the dialect may shorten, and of one it never does.
    std::string DialectName(std::string_view path) const;
    Result<PLCOpenXML*> Document(std::string_view operation);
    Result<Configuration*> RequireConfiguration(std::string_view operation);
    // The application's resource; null for plain files, which hold none.
    Result<Resource*> RequireResource(std::string_view operation, const std::string& application);

    Result<void> AddTask(Resource& resource, const catalogue::PLCTask& task);
    // The banner and the two entries every global list starts with.
    Result<void> StartGlobalList(GlobalVars& list, const std::string& application);
    Result<void> AddGlobalObject(GlobalVars& list, GlobalVars& target, const dms::DMSObject& object,
                                 const std::string& prefix);
    Result<void> AddPou(Pou& pou, const std::string& application, const stcode::STCode& code,
                        const dms::DMSObjects& objects, std::optional<dms::DMSObjects>& by_program);
    // An object-id entry with the id of the element at the path ("application:PLC1/task:Fast").
    Result<void> AddObjectId(AddData& add_data, std::string_view data_name, const std::string& path);

    GenerateType GenerateType_;
    std::optional<plcopen::PLCOpenXML> PLCOpenXML_;
    plcopen::Configuration* Configuration_ = nullptr;
    std::map<std::string, Resource*> resources_;
    Progress& server_;
    std::string Namespace;
    AssemblerDialect dialect_;
    DocumentStamp stamp_;
};

// The path of an application's element in the id paths: "application:<name>".
std::string ApplicationPath(const std::string& application);

// A call out of the calling order: asserts in debug builds, an error in release builds.
tl::unexpected<Error> OutOfOrder(std::string text);

}  // namespace kodrun::plcopen
