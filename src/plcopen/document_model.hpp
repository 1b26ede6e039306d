#pragma once
// The elements of a PLCopen XML document below the skeleton: variables and their lists, POUs, tasks,
// global variable lists, resources, configurations and data types, with their builders and lookups.
//
// Field names follow the element and attribute names: attributes and text elements exactly as
// written ("name", "pouType", "ObjectId"), child records in lower camel case and in the plural for
// lists. C++ keywords and the Windows `interface` macro get a trailing underscore (`enum_`). Optional
// children are std::optional, lists are List; `FolderTag` lives only in memory.
//
// Lookups that can find nothing return a null pointer or std::nullopt; where an empty list and no
// list differ, the result is an optional list.
//
// The vendor payloads complete these records: include "plcopen/plcopen_xml.hpp".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "plcopen/document_types.hpp"
#include "plcopen/owned_list.hpp"

namespace kodrun::plcopen {

struct Data;
struct Resource;
struct Pou;
struct GlobalVars;
struct Task;
struct Libraries;
struct Library;
struct ProjectStructure;
struct ProjectInformation;
struct TaskSettings;
struct Attribute;
struct Connector;
struct Enum;
struct Structure;
struct MixedAttrsVarList;
struct EnumValueDocumentation;
struct Method;
struct TypeInterface;
struct Object;
struct PLCOpenXML;
struct Configuration;
class ObjectIdSource;

// An argument that may be absent: absent leaves the matching part unchanged.
using OptionalText = std::optional<std::string_view>;

// Vendor extension container; its payload builders are the vendor data operations.
struct AddData {
    List<Data> data;

    // Appends a `data` with the given name and handleUnknown carrying the payload, one of the kinds
    // of `DataPayload`; returns the `data` / the payload. Each builder below is one of these.
    template <typename Payload>
    Data& AddEntry(std::string_view name, std::string_view handle_unknown, Payload payload = {});
    template <typename Payload>
    Payload& AddPayload(std::string_view name, std::string_view handle_unknown, Payload payload = {});

    // Payload builders: each appends a `data` with the given name and handleUnknown.
    Result<Data*> AddObjectID(std::string_view name, std::string_view handle_unknown);
    // The same with the id the source gives the element at the path.
    Result<Data*> AddObjectID(std::string_view name, std::string_view handle_unknown, ObjectIdSource& ids,
                              std::string_view path);
    ProjectInformation& AddProjectInformation(std::string_view name, std::string_view handle_unknown);
    Data& AddProjectData(std::string_view name, std::string_view handle_unknown);
    Data& AddTaskData(std::string_view name, std::string_view handle_unknown);
    // Empty attributes; an input-assignment list is a payload of its own (see Data::AddInputAssignment).
    Data& AddVariableData(std::string_view name, std::string_view handle_unknown);
    // Appends nothing for an empty list and then returns null.
    Data* AddAttributes(std::string_view name, std::string_view handle_unknown,
                        const std::vector<Attribute>& attributes);
    Enum& AddEnum(std::string_view name, std::string_view handle_unknown, std::string_view type_name);
    Structure& AddStructure(std::string_view name, std::string_view handle_unknown,
                            std::string_view type_name);
    Data& AddDevice(std::string_view name, std::string_view handle_unknown, std::string_view xsd,
                    std::string_view xsi, std::string_view type, std::string_view id,
                    std::string_view version, const std::vector<Connector>& connectors);
    Pou& AddPou(std::string_view name, std::string_view handle_unknown, std::string_view pou_name,
                std::string_view pou_type);
    Libraries& AddLibraries(std::string_view name, std::string_view handle_unknown);
    Data& AddConfiguration(std::string_view name, std::string_view handle_unknown);
    // Payload-less entries the caller fills.
    Data& AddApplication(std::string_view name, std::string_view handle_unknown);
    Data& AddGlobalVars(std::string_view name, std::string_view handle_unknown);
    Data& AddLibrary(std::string_view name, std::string_view handle_unknown);
    MixedAttrsVarList& AddMixedAttrsVarList(std::string_view name, std::string_view handle_unknown);
    EnumValueDocumentation& AddEnumValueDocumentation(std::string_view name, std::string_view handle_unknown);
    Method& AddMethod(std::string_view name, std::string_view handle_unknown);
    Data& AddInheritance(std::string_view name, std::string_view handle_unknown);
    TypeInterface& AddInterface(std::string_view name, std::string_view handle_unknown);

    // Lookups over the payloads, in order; const ones hand out const elements.
    // The payloads of one kind.
    template <typename Payload>
    std::vector<Payload*> Payloads();
    template <typename Payload>
    std::vector<const Payload*> Payloads() const;
    std::vector<Resource*> GetAllResources();
    std::vector<const Resource*> GetAllResources() const;
    // Pou payloads and the pous of resource payloads' addData; nothing when there is none.
    std::optional<std::vector<Pou*>> GetAllPous();
    std::optional<std::vector<const Pou*>> GetAllPous() const;
    std::optional<std::vector<GlobalVars*>> GetAllGlobalVars();
    std::optional<std::vector<const GlobalVars*>> GetAllGlobalVars() const;
    std::optional<std::vector<Task*>> GetAllTasks();
    std::optional<std::vector<const Task*>> GetAllTasks() const;
    Pou* LookForPou(const Pou& pou);
    const Pou* LookForPou(const Pou& pou) const;
    Libraries* LookForLibraries();
    const Libraries* LookForLibraries() const;
    ProjectStructure* GetProjectStructure();
    const ProjectStructure* GetProjectStructure() const;
    std::vector<Library*> GetAllLibraries();
    std::vector<const Library*> GetAllLibraries() const;
    // The `data` elements that carry an object id.
    std::vector<Data*> GetObjectIDs();
    std::vector<const Data*> GetObjectIDs() const;
    // The id of the first object-id entry, empty without one.
    std::string FirstObjectId() const;
    std::optional<std::vector<std::string>> GetTemplates(std::string_view fragment) const;

    // Merges (the argument is another document's extension data).
    void AddNewInformation(const AddData& other);
    void AddNewPouInformation(const Refs<Pou>& pous);
    void AddNewPouInformation(const AddData& other);
    void AddNewGlobalInformation(const Refs<GlobalVars>& lists);
    void AddNewGlobalInformation(const AddData& other);
    // Appends the libraries whose names the first library list here lacks.
    Result<void> AddLibraryInformation(const Refs<Library>& libraries);
    // Merges a project structure built from the source into the first one here; from another
    // extension data the source is its last resource, unless a structure of it merges directly.
    Result<void> RecreateProjectStructure(const AddData& other);
    void RecreateProjectStructure(const Configuration& source);
    void RecreateProjectStructure(const PLCOpenXML& source);
    void RecreateProjectStructure(const std::optional<Object>& source);
};

struct Xhtml {
    std::string xmlns;
    std::string text;
};

struct Documentation {
    Xhtml xhtml;
};

// Sets the namespace and the text given; makes the documentation when missing.
void SetDocumentation(std::optional<Documentation>& documentation, OptionalText ns, OptionalText text);

struct Variable {
    std::string name;
    plcopen::Type type;
    std::optional<plcopen::InitialValue> initialValue;
    std::optional<plcopen::AddData> addData;
    std::optional<plcopen::Documentation> documentation;

    plcopen::AddData& AddAddData();
    void AddDocumentation(OptionalText ns, OptionalText text) { SetDocumentation(documentation, ns, text); }
    void AddInitialSimpleValue(std::string_view text);
    StructValue& AddInitialStructValue();
    // An absent value leaves the initial value as it is; a text becomes one simple value, unquoted.
    void AssertInitialValue(const std::optional<std::string>& value);
    // The variable's name when its type is derived and the derived name contains the fragment.
    std::optional<std::string> TypeContains(std::string_view fragment) const;

    void AddNewInformation(const Variable& other);
    std::optional<Object> GetObject() const;
};

// A new variable of a type name, with an empty XHTML documentation.
Variable NewVariable(std::string_view name, std::string_view type_name, std::string_view library_namespace);
// A new array variable: bounds as given, one simple value per entry (none for an empty list).
Variable NewArrayVariable(std::string_view name, std::string_view base_type_name,
                          const std::vector<std::string>& values, int64_t lower, int64_t upper);

// The variable-adding family shared by the variable sections of an interface.
struct VariableSection {
    List<Variable> variables;

    Variable& AddVariable(std::string_view name, std::string_view type_name,
                          std::string_view library_namespace,
                          const std::optional<std::string>& initial_value);
    Variable& AddArrayVariable(std::string_view name, std::string_view base_type_name,
                               const std::vector<std::string>& values, int64_t lower, int64_t upper);
};

struct InputVars : VariableSection {
    std::optional<bool> retain;
    std::optional<bool> persistent;

    void SetRetain() { retain = true; }
    void SetPersistent() { persistent = true; }
};

struct LocalVars : VariableSection {
    std::optional<bool> retain;
    std::optional<bool> persistent;
    std::optional<bool> constant;

    void SetRetain() { retain = true; }
    void SetPersistent() { persistent = true; }
};

struct InOutVars : VariableSection {};
struct OutputVars : VariableSection {};
struct TempVars : VariableSection {};

struct Interface {
    std::optional<plcopen::ReturnType> returnType;
    List<InputVars> inputVars;
    List<LocalVars> localVars;
    std::optional<InOutVars> inOutVars;
    std::optional<OutputVars> outputVars;
    std::optional<TempVars> tempVars;
    std::optional<plcopen::AddData> addData;
    std::optional<plcopen::Documentation> documentation;

    InputVars& AddInputVars();
    InputVars& AddRetainInputVars();
    LocalVars& AddLocalVars();
    LocalVars& AddRetainLocalVars();
    LocalVars& AddConstantVars();
    InOutVars& AddInOutputVars();
    OutputVars& AddOutputVars();
    TempVars& AddTempVars();
    plcopen::ReturnType& AddReturnType(std::string_view type_name);
    plcopen::AddData& AddAddData();
    void AddDocumentation(OptionalText ns, OptionalText text) { SetDocumentation(documentation, ns, text); }
};

struct ST {
    Xhtml xhtml;
};

struct Body {
    plcopen::ST st;
};

struct Pou {
    std::string name;
    std::string pouType;
    std::optional<Interface> interface_;
    std::optional<plcopen::Body> body;
    std::optional<plcopen::AddData> addData;
    std::optional<std::string> FolderTag;

    Interface& AddInterface();
    void AddBody(std::string_view xmlns, std::string_view text);
    plcopen::AddData& AddAddData();
    bool CompareName(std::string_view other) const { return name == other; }

    // Takes every part of each pou of this name in the other extension data but keeps this pou's
    // own extension data.
    void AddNewInformation(const plcopen::AddData& other);
    std::optional<Object> GetObject() const;
};

struct PouInstance {
    std::string name;
    std::string typeName;
    std::optional<plcopen::Documentation> documentation;

    void AddDocumentation(OptionalText ns, OptionalText text) { SetDocumentation(documentation, ns, text); }
};

struct Task {
    std::string name;
    std::string single;    // written only when not empty
    std::string interval;  // written only when not empty
    int64_t priority = 0;
    List<PouInstance> pouInstances;
    plcopen::AddData addData;

    // An instance without type name, with an empty XHTML documentation.
    PouInstance& AddPOU(std::string_view name);
    bool LookForPouInstance(std::string_view instance) const;
    bool CompareName(std::string_view other) const { return name == other; }

    // Takes single, interval and priority, and the instances this task lacks.
    void AddNewInformation(const Task& other);
    std::optional<Object> GetObject() const;
};

struct GlobalVars {
    std::string name;
    std::optional<bool> retain;
    std::optional<bool> persistent;
    List<Variable> variables;
    std::optional<plcopen::AddData> addData;
    std::optional<plcopen::Documentation> documentation;
    std::optional<std::string> FolderTag;

    Variable& AddVariable(std::string_view name, std::string_view type_name,
                          std::string_view library_namespace);
    // As AddVariable, with an empty extension data.
    Variable& AddStruct(std::string_view name, std::string_view type_name,
                        std::string_view library_namespace);
    Variable& AddArrayVariable(std::string_view name, std::string_view base_type_name,
                               const std::vector<std::string>& values, int64_t lower, int64_t upper);
    void SetRetain() { retain = true; }
    void SetPersistent() { persistent = true; }
    plcopen::AddData& AddAddData();
    void AddDocumentation(OptionalText ns, OptionalText text) { SetDocumentation(documentation, ns, text); }
    Variable* LookForVariable(const Variable& variable);
    const Variable* LookForVariable(const Variable& variable) const;
    bool CompareName(std::string_view other) const { return name == other; }
    // "list.variable" for each variable whose derived type name contains the fragment.
    std::optional<std::vector<std::string>> GetTemplates(std::string_view fragment) const;

    void AddNewInformation(const GlobalVars& other);
    std::optional<Object> GetObject() const;
};

struct Resource {
    std::string name;
    List<Task> tasks;
    List<GlobalVars> globalVars;
    std::optional<plcopen::AddData> addData;

    Task& AddTask(std::string_view name, std::string_view single, std::string_view interval,
                  int64_t priority);
    // A list without extension data.
    GlobalVars& AddGlobalVar(std::string_view name);
    plcopen::AddData& AddAddData();

    std::optional<std::vector<Pou*>> GetAllPous();
    std::optional<std::vector<const Pou*>> GetAllPous() const;
    std::optional<std::vector<GlobalVars*>> GetAllGlobalVars();
    std::optional<std::vector<const GlobalVars*>> GetAllGlobalVars() const;
    std::optional<std::vector<Task*>> GetAllTasks();
    std::optional<std::vector<const Task*>> GetAllTasks() const;
    Task* LookForTask(const Task& task);
    const Task* LookForTask(const Task& task) const;
    GlobalVars* LookForGlobal(const GlobalVars& list);
    const GlobalVars* LookForGlobal(const GlobalVars& list) const;
    Libraries* LookForLibraries();
    const Libraries* LookForLibraries() const;
    std::optional<std::vector<std::string>> GetTemplates(std::string_view fragment) const;
    bool CompareName(std::string_view other) const { return name == other; }
    bool CompareName(const Resource& other) const { return name == other.name; }

    // Merges another document's project-level lists, libraries and pous into this resource.
    Result<void> AddNewInformation(const PLCOpenXML& other);
    // Merges the resource payloads of this name found in another extension data.
    void AddNewInformation(const plcopen::AddData& other);
    // Updates the first task already present and stops there; new tasks before it are appended.
    void AddTaskInformation(const Refs<Task>& incoming);
    // The same rule for global variable lists.
    void AddGlobalInformation(const Refs<GlobalVars>& incoming);
    Result<void> AddLibraryInformation(const Refs<Library>& libraries);
    std::optional<Object> GetObject() const;
};

struct Configuration {
    std::string name;
    List<Resource> resources;
    plcopen::AddData addData;

    // A resource with an empty extension data.
    Resource& AddResource(std::string_view name);
    Resource* FindResource(std::string_view name);
    const Resource* FindResource(std::string_view name) const;
    std::vector<Resource*> GetAllResources();
    std::vector<const Resource*> GetAllResources() const;
    std::optional<std::vector<Pou*>> GetAllPous();
    std::optional<std::vector<const Pou*>> GetAllPous() const;
    std::optional<std::vector<GlobalVars*>> GetAllGlobalVars();
    std::optional<std::vector<const GlobalVars*>> GetAllGlobalVars() const;
    std::optional<std::vector<Task*>> GetAllTasks();
    std::optional<std::vector<const Task*>> GetAllTasks() const;
    std::optional<Object> GetObject() const;
};

struct Configurations {
    List<Configuration> configurations;

    Configuration& AddConfiguration(std::string_view name);
    Resource* FindResource(std::string_view name);
    const Resource* FindResource(std::string_view name) const;
    std::vector<Resource*> GetAllResources();
    std::vector<const Resource*> GetAllResources() const;
    std::optional<std::vector<Pou*>> GetAllPous();
    std::optional<std::vector<const Pou*>> GetAllPous() const;
};

struct ValuesData {
    List<Value> values;
};

struct Enum {
    std::optional<ValuesData> values;
    std::optional<std::string> FolderTag;

    Value& AddValue(std::string_view name, std::string_view value);
};

struct BaseTypeEnum {
    Enum enum_;
    std::optional<std::string> FolderTag;
};

struct Structure {
    std::optional<std::string> name;
    List<Variable> variables;
    std::optional<std::string> FolderTag;

    Variable& AddVariable(std::string_view name, std::string_view type_name,
                          std::string_view library_namespace);
    Variable& AddArrayVariable(std::string_view name, std::string_view base_type_name,
                               const std::vector<std::string>& values, int64_t lower, int64_t upper);
};

struct BaseTypeStructure {
    Structure struct_;
};

struct DataType {
    std::string name;
    // Written only; a decoded data type has none.
    std::variant<std::monostate, BaseTypeEnum, BaseTypeStructure> baseType;
    std::optional<plcopen::AddData> addData;
    std::optional<plcopen::Documentation> documentation;

    // Reset the data type to that name with an enum / struct base type.
    Enum& AddEnum(std::string_view name);
    Structure& AddStructure(std::string_view name);
    plcopen::AddData& AddAddData();
    void AddDocumentation(OptionalText ns, OptionalText text) { SetDocumentation(documentation, ns, text); }
    std::optional<Object> GetObject() const;
};

}  // namespace kodrun::plcopen
