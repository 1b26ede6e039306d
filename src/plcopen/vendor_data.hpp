#pragma once
// Vendor payloads below `addData`/`data`: object ids, project information and structure, task
// settings, attributes, libraries, the device description, type interfaces and methods.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "plcopen/document_model.hpp"
#include "plcopen/project_structure.hpp"
#include "plcopen/record_of.hpp"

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
    const Library* LookForLibrary(const Library& library) const;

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

// The text of an `ObjectId` payload.
struct ObjectIdText {
    std::string text;
};

// The `InputAssignment` entries of one payload; they stand in the `data` without an element of their own.
struct InputAssignments {
    List<InputAssignment> assignments;
};

// The `variable` entries of one payload, likewise without an element of their own.
struct DataVariables {
    List<Variable> variables;
};

// What one `data` carries, in the order the kinds are told for its children; none until a builder or
// the reader puts one there.
using DataPayload = std::variant<std::monostate, Attributes, Configurations, DataType, Device, GlobalVars,
                                 Inheritance, TypeInterface, InputAssignments, Libraries, Method,
                                 MixedAttrsVarList, ObjectIdText, Pou, ProjectInformation, ProjectStructure,
                                 Resource, TaskSettings, ValuesData, DataVariables, EnumValueDocumentation>;

// One vendor entry with its one payload.
struct Data {
    std::optional<std::string> name;
    std::optional<std::string> handleUnknown;
    DataPayload payload;

    // The payload when it is of that kind, else null.
    template <typename Payload>
    Payload* PayloadAs() {
        return std::get_if<Payload>(&payload);
    }
    template <typename Payload>
    const Payload* PayloadAs() const {
        return std::get_if<Payload>(&payload);
    }
    // The payload of that kind; one of another kind is replaced by an empty one.
    template <typename Payload>
    Payload& MakePayload() {
        if (Payload* held = PayloadAs<Payload>()) return *held;
        return payload.emplace<Payload>();
    }

    // A resource with an empty extension data as the payload.
    plcopen::Resource& AddResource(std::string_view name);
    // A list with an empty extension data as the payload.
    plcopen::GlobalVars& AddGlobalVar(std::string_view name);
    void AddExtends(std::string_view text);
    void AddImplements(std::string_view text);
    void AddNewInputAssigment() { payload.emplace<InputAssignments>(); }
    InputAssignment& AddInputAssignment(std::string_view name, std::string_view value);
};

// A `data` element with a name and a handling rule.
Data NamedData(std::string_view name, std::string_view handle_unknown);

template <typename Payload>
Data& AddData::AddEntry(std::string_view name, std::string_view handle_unknown, Payload payload) {
    Data& entry = data.push_back(NamedData(name, handle_unknown));
    entry.payload.emplace<Payload>(std::move(payload));
    return entry;
}

template <typename Payload>
Payload& AddData::AddPayload(std::string_view name, std::string_view handle_unknown, Payload payload) {
    return *AddEntry(name, handle_unknown, std::move(payload)).template PayloadAs<Payload>();
}

// The payloads of one kind in an extension data, in order; const when the extension data is.
template <typename Payload, Of<AddData> Owner>
std::vector<ConstLike<Owner, Payload>*> PayloadsIn(Owner& add_data) {
    std::vector<ConstLike<Owner, Payload>*> payloads;
    for (auto& entry : add_data.data) {
        if (auto* payload = entry.template PayloadAs<Payload>()) payloads.push_back(payload);
    }
    return payloads;
}

template <typename Payload>
std::vector<Payload*> AddData::Payloads() {
    return PayloadsIn<Payload>(*this);
}

template <typename Payload>
std::vector<const Payload*> AddData::Payloads() const {
    return PayloadsIn<Payload>(*this);
}

}  // namespace kodrun::plcopen
