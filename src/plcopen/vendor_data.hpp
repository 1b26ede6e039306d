#pragma once
// Vendor payloads below `addData`/`data`: object ids, project information and structure, task
// settings, attributes, libraries, the device description, type interfaces and methods.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "plcopen/document_model.hpp"
#include "plcopen/project_structure.hpp"

namespace kodrun::plcopen {

// A new object id: a random version-4 UUID in lowercase 8-4-4-4-12 form.
Result<std::string> NewObjectId();

struct Property {
    std::string name;
    std::string type;
    std::string value;  // the element's text
};

struct ProjectInformation {
    List<Property> properties;

    Property& AddProperty(std::string_view name, std::string_view type, std::string_view value);
};

struct TaskWatchDog {
    bool Enabled = false;
    std::string TimeUnit;
    int64_t Sensitivity = 0;
};

struct TaskSettings {
    std::string KindOfTask;
    std::string Interval;
    std::string IntervalUnit;
    bool WithinSPSTimeSlicing = false;
    TaskWatchDog watchdog;
};

struct Attribute {
    std::string Name;
    std::string Value;  // written only when not empty
};

struct Attributes {
    List<Attribute> attributes;
};

struct MixedAttrsVarList {
    List<GlobalVars> globalVars;

    // A list with an empty extension data.
    GlobalVars& AddGlobalVar(std::string_view name);
};

struct Parameter {
    std::string Name;
    std::string Value;
};

struct Parameters {
    List<Parameter> parameters;

    // An absent argument gives an empty text.
    Parameter& AddParameter(OptionalText name, OptionalText value);
};

struct Library {
    std::string Name;
    std::string Namespace;
    bool HideWhenReferencedAsDependency = false;
    bool PublishSymbolsInContainer = false;
    bool SystemLibrary = false;
    bool LinkAllContent = false;
    std::string DefaultResolution;  // written only when not empty
    std::string ResolverGuid;       // written only when not empty
    std::optional<Parameters> parameters;

    // Replaces the parameters by an empty list.
    Parameters& AddParameters();
    // Libraries are replaced as a whole by the list merge; nothing is merged into one.
    void AddNewInformation(const Library&) {}
};

struct Libraries {
    List<Library> libraries;
    std::optional<plcopen::AddData> addData;

    Library& AddLibrary(std::string_view name, std::string_view namespace_name,
                        std::string_view default_resolution, std::string_view resolver_guid,
                        bool hide_when_referenced_as_dependency, bool publish_symbols_in_container,
                        bool system_library, bool link_all_content);
    Library& AppendLibrary(const Library& library);
    plcopen::AddData& AddAddData();
    Library* LookForLibrary(const Library& library);

    // Merges the library lists of another extension data: a library of a namespace already listed
    // under another name replaces that entry in place (a new version); one not present is appended.
    void AddNewInformation(const plcopen::AddData& other);
    std::optional<Object> GetObject() const;
};

struct DeviceIdentification {
    // Each written only when not empty.
    std::string Type;
    std::string Id;
    std::string Version;
};

struct Connector {
    // Each written only when not empty.
    std::string moduleType;
    std::string interface_;
    std::string connectorId;
    std::string HostParameterSet;  // always written
};

struct DeviceType {
    std::optional<plcopen::DeviceIdentification> deviceIdentification;
    List<Connector> connectors;
    // `DeviceParameterSet` is always written empty.
};

struct Device {
    // Namespace declarations, written as they are (also when empty).
    std::string xmlnsXsd;
    std::string xmlnsXsi;
    std::string xmlns;
    plcopen::DeviceType deviceType;
};

struct Inheritance {
    std::optional<std::string> Extends;
    std::optional<std::string> Implements;
};

struct Method {
    std::string name;
    std::string ObjectId;
    std::optional<Interface> interface_;
    std::optional<plcopen::Body> body;
    std::optional<plcopen::AddData> addData;

    // Sets the name and a new object id.
    Result<void> NewMethod(std::string_view name);
    void AddBody(std::string_view xmlns, std::string_view text);
    Interface& AddInterface();
    std::optional<Object> GetObject() const;
};

struct Methods {
    List<Method> methods;

    Result<Method*> AddMethod(std::string_view name);
};

// The `Interface` payload of a type (an interface of the object-oriented extensions).
struct TypeInterface {
    std::string name;  // written only when not empty
    std::string ObjectId;
    std::optional<Interface> interface_;
    std::optional<plcopen::Methods> methods;
    std::optional<plcopen::AddData> addData;
    std::optional<plcopen::Documentation> documentation;
    std::optional<std::string> FolderTag;

    Result<void> NewInterface(std::string_view name);
    Result<Method*> AddMethod(std::string_view name);
    std::optional<Object> GetObject() const;
};

struct InputAssignment {
    std::string Name;
    std::string Value;
};

struct EnumDocumentation {
    std::string xmlns;
    std::string xhtml;  // text element
};

struct EnumValue {
    std::string Name;
    EnumDocumentation documentation;
};

struct EnumValueDocumentation {
    List<EnumValue> enumValues;

    EnumValue& AddDocumentation(std::string_view xmlns, std::string_view value_name, std::string_view text);
};

// One vendor entry; it carries one payload in practice.
struct Data {
    std::optional<std::string> name;
    std::optional<std::string> handleUnknown;
    std::optional<plcopen::Attributes> attributes;
    std::optional<plcopen::Configurations> configurations;
    std::optional<plcopen::DataType> dataType;
    std::optional<plcopen::Device> device;
    std::optional<plcopen::GlobalVars> globalVars;
    std::optional<plcopen::Inheritance> inheritance;
    std::optional<TypeInterface> typeInterface;
    List<InputAssignment> inputAssignments;
    std::optional<plcopen::Libraries> libraries;
    std::optional<plcopen::Method> method;
    std::optional<plcopen::MixedAttrsVarList> mixedAttrsVarList;
    std::optional<std::string> ObjectId;
    std::optional<plcopen::Pou> pou;
    std::optional<plcopen::ProjectInformation> projectInformation;
    std::optional<plcopen::ProjectStructure> projectStructure;
    std::optional<plcopen::Resource> resource;
    std::optional<plcopen::TaskSettings> taskSettings;
    std::optional<ValuesData> values;
    List<Variable> variables;
    std::optional<plcopen::EnumValueDocumentation> enumValueDocumentation;

    // A resource with an empty extension data as the payload.
    plcopen::Resource& AddResource(std::string_view name);
    // A list with an empty extension data as the payload.
    plcopen::GlobalVars& AddGlobalVar(std::string_view name);
    void AddExtends(std::string_view text);
    void AddImplements(std::string_view text);
    void AddNewInputAssigment() { inputAssignments.clear(); }
    InputAssignment& AddInputAssignment(std::string_view name, std::string_view value);
};

// A `data` element with a name and a handling rule.
Data NamedData(std::string_view name, std::string_view handle_unknown);

}  // namespace kodrun::plcopen
