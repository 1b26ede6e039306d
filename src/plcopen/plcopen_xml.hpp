#pragma once
// A PLCopen XML (TC6) document with the CODESYS extensions: the skeleton below `project`, the
// document-wide lookups and merges, and its text form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "plcopen/document_model.hpp"
#include "plcopen/project_structure.hpp"
#include "plcopen/vendor_data.hpp"

namespace kodrun::plcopen {

struct FileHeader {
    std::string companyName;
    std::string companyURL;
    std::string productName;
    std::string productVersion;
    std::string creationDateTime;

    // Headers are not merged: the other header is the result.
    static const FileHeader& AddNewInformation(const FileHeader& other) { return other; }
};

struct Scaling {
    int64_t x = 0;
    int64_t y = 0;
};

struct FBD {
    Scaling scaling;
};
struct LD {
    Scaling scaling;
};
struct SFC {
    Scaling scaling;
};

struct CoordinateInfo {
    FBD fbd;
    LD ld;
    SFC sfc;
};

struct ContentHeader {
    std::string name;
    std::optional<std::string> version;
    std::optional<std::string> modificationDateTime;
    std::optional<std::string> organization;
    std::optional<std::string> author;
    std::optional<std::string> Comment;
    plcopen::CoordinateInfo coordinateInfo;
    std::optional<plcopen::AddData> addData;

    plcopen::AddData& AddAddData();
    static const ContentHeader& AddNewInformation(const ContentHeader& other) { return other; }
};

struct DataTypes {
    List<DataType> dataTypes;

    DataType& AddDataType();
};

struct Pous {
    List<Pou> pous;

    Pou& AddPou(std::string_view name, std::string_view pou_type);
    Pou& AppendPou(const Pou& pou);
    std::optional<std::vector<Pou*>> GetAllPous();
    std::optional<std::vector<const Pou*>> GetAllPous() const;
    Pou* LookForPou(const Pou& pou);
    const Pou* LookForPou(const Pou& pou) const;
    // Appends the pous whose names are missing here.
    void AddNewPouInformation(const Refs<Pou>& incoming);
};

struct Types {
    plcopen::DataTypes dataTypes;
    plcopen::Pous pous;

    std::optional<std::vector<Pou*>> GetAllPous();
    std::optional<std::vector<const Pou*>> GetAllPous() const;
};

struct Instances {
    plcopen::Configurations configurations;

    // The first resource here whose name equals that of a resource of the other document.
    Resource* FindResource(const PLCOpenXML& other);
    const Resource* FindResource(const PLCOpenXML& other) const;
    std::vector<Resource*> GetAllResources();
    std::vector<const Resource*> GetAllResources() const;
    std::optional<std::vector<Pou*>> GetAllPous();
    std::optional<std::vector<const Pou*>> GetAllPous() const;
};

struct PLCOpenXML {
    std::string xmlns;
    plcopen::FileHeader fileHeader;
    plcopen::ContentHeader contentHeader;
    plcopen::Types types;
    plcopen::Instances instances;
    std::optional<plcopen::AddData> addData;

    // The compact form: nothing between tags.
    std::string Encode() const;
    // Each start tag on its own line, two spaces per level; no declaration line.
    std::string EncodeIndented() const;
    // The indented form as a file holds it: the declaration line first, literal "&#39;" references
    // written "&apos;".
    std::string EncodeIndentedFile(std::string_view declaration) const;
    // Element and attribute names are matched by local name; unknown ones are skipped.
    static Result<PLCOpenXML> Decode(std::string_view bytes);

    plcopen::AddData& AddAddData();

    // The resources of the configurations; without configurations those carried as payloads of
    // the project extension data, or nothing when there are none.
    std::optional<std::vector<Resource*>> GetAllResources();
    std::optional<std::vector<const Resource*>> GetAllResources() const;
    Resource* FindResource(std::string_view name);
    const Resource* FindResource(std::string_view name) const;
    std::optional<std::vector<Pou*>> GetAllPous();
    std::optional<std::vector<const Pou*>> GetAllPous() const;
    std::optional<std::vector<GlobalVars*>> GetAllGlobalVars();
    std::optional<std::vector<const GlobalVars*>> GetAllGlobalVars() const;
    std::optional<std::vector<Task*>> GetAllTasks();
    std::optional<std::vector<const Task*>> GetAllTasks() const;
    ProjectStructure* GetProjectStructure();
    const ProjectStructure* GetProjectStructure() const;
    std::optional<std::vector<std::string>> FindTemplates(std::string_view fragment) const;

    // The project tree of the document as one nameless object (the plain-files document).
    std::optional<Object> GetObject() const;
    std::optional<Object> GetObjectForLibrary() const;

    // Takes over what the other document adds: extension data, news of the resources (or of the
    // document when it has none) and the project structure.
    Result<void> AddDifference(const PLCOpenXML& other);
    Result<void> AddNewInformation(const PLCOpenXML& other);
};

}  // namespace kodrun::plcopen
