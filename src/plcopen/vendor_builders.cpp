// Builders of the vendor payloads and object ids.
#include "common/name_uuid.hpp"
#include "plcopen/object_ids.hpp"
#include "plcopen/plcopen_xml.hpp"

namespace kodrun::plcopen {

Result<std::string> NewObjectId() {
    const auto id = RandomUUID();
    if (!id) return fail(ErrorKind::Internal, "no random object id could be made");
    return FormatUUID(*id);
}

// No payload is set here; the caller adds one if the entry needs it.
Data NamedData(std::string_view name, std::string_view handle_unknown) {
    Data data;
    data.name = std::string(name);
    data.handleUnknown = std::string(handle_unknown);
    return data;
}

// The empty path is enough because the random source ignores it; a name-based source needs the
// overload below with a real path.
Result<Data*> AddData::AddObjectID(std::string_view name, std::string_view handle_unknown) {
    return AddObjectID(name, handle_unknown, RandomIds(), "");
}

Result<Data*> AddData::AddObjectID(std::string_view name, std::string_view handle_unknown,
                                   ObjectIdSource& ids, std::string_view path) {
    // The id is made before the entry, so a failure leaves the extension data unchanged. With a
    // name-based source the path fixes the id, and a second call with the same path gives a
    // different one.
    Result<std::string> id = ids.NewId(path);
    if (!id) return tl::unexpected(id.error());
    return &AddEntry(name, handle_unknown, ObjectIdText{std::move(*id)});
}

Data* AddData::AddAttributes(std::string_view name, std::string_view handle_unknown,
                             const std::vector<Attribute>& attributes) {
    // Without attributes no entry is written at all, so callers must be ready for a null result.
    if (attributes.empty()) return nullptr;
    Attributes payload;
    for (const Attribute& attribute : attributes) payload.attributes.push_back(attribute);
    return &AddEntry(name, handle_unknown, std::move(payload));
}

Data& AddData::AddDevice(std::string_view name, std::string_view handle_unknown, std::string_view xsd,
                         std::string_view xsi, std::string_view type, std::string_view id,
                         std::string_view version, const std::vector<Connector>& connectors) {
    Device device;
    device.xmlnsXsd = std::string(xsd);
    device.xmlnsXsi = std::string(xsi);
    device.deviceType.deviceIdentification =
        DeviceIdentification{std::string(type), std::string(id), std::string(version)};
    for (const Connector& connector : connectors) device.deviceType.connectors.push_back(connector);
    return AddEntry(name, handle_unknown, std::move(device));
}

// Two names are in play: `name` labels the entry, `pou_name` is the name of the pou inside it. The
// returned pou is the one stored in the entry, so it can be filled further.
Pou& AddData::AddPou(std::string_view name, std::string_view handle_unknown, std::string_view pou_name,
                     std::string_view pou_type) {
    Pou pou;
    pou.name = std::string(pou_name);
    pou.pouType = std::string(pou_type);
    return AddPayload(name, handle_unknown, std::move(pou));
}

// Builders of an empty payload, one kind each.
ProjectInformation& AddData::AddProjectInformation(std::string_view name, std::string_view handle_unknown) {
    return AddPayload<ProjectInformation>(name, handle_unknown);
}
// Returns the entry and not the payload, unlike AddProjectInformation; the empty structure inside
// has to be reached through it.
Data& AddData::AddProjectData(std::string_view name, std::string_view handle_unknown) {
    return AddEntry<ProjectStructure>(name, handle_unknown);
}
Data& AddData::AddTaskData(std::string_view name, std::string_view handle_unknown) {
    return AddEntry<TaskSettings>(name, handle_unknown);
}
// An empty input-assignment list writes nothing: the empty attributes are all there is.
Data& AddData::AddVariableData(std::string_view name, std::string_view handle_unknown) {
    return AddEntry<Attributes>(name, handle_unknown);
}
// The entry's payload is a DataType and the enum sits inside it. The caller gets the inner enum,
// so the data type around it is not directly at hand. AddStructure works the same way.
Enum& AddData::AddEnum(std::string_view name, std::string_view handle_unknown, std::string_view type_name) {
    return AddPayload<DataType>(name, handle_unknown).AddEnum(type_name);
}
Structure& AddData::AddStructure(std::string_view name, std::string_view handle_unknown,
                                 std::string_view type_name) {
    return AddPayload<DataType>(name, handle_unknown).AddStructure(type_name);
}
Libraries& AddData::AddLibraries(std::string_view name, std::string_view handle_unknown) {
    return AddPayload<Libraries>(name, handle_unknown);
}
Data& AddData::AddConfiguration(std::string_view name, std::string_view handle_unknown) {
    return AddEntry<Configurations>(name, handle_unknown);
}
MixedAttrsVarList& AddData::AddMixedAttrsVarList(std::string_view name, std::string_view handle_unknown) {
    return AddPayload<MixedAttrsVarList>(name, handle_unknown);
}
EnumValueDocumentation& AddData::AddEnumValueDocumentation(std::string_view name,
                                                           std::string_view handle_unknown) {
    return AddPayload<EnumValueDocumentation>(name, handle_unknown);
}
// The method starts without name and object id; Method::NewMethod sets both.
Method& AddData::AddMethod(std::string_view name, std::string_view handle_unknown) {
    return AddPayload<Method>(name, handle_unknown);
}
Data& AddData::AddInheritance(std::string_view name, std::string_view handle_unknown) {
    return AddEntry<Inheritance>(name, handle_unknown);
}
// As with AddMethod, name and object id are still missing and come from
// TypeInterface::NewInterface.
TypeInterface& AddData::AddInterface(std::string_view name, std::string_view handle_unknown) {
    return AddPayload<TypeInterface>(name, handle_unknown);
}

// Entries the caller fills, through Data::AddResource / AddGlobalVar or directly.
Data& AddData::AddApplication(std::string_view name, std::string_view handle_unknown) {
    return data.push_back(NamedData(name, handle_unknown));
}
Data& AddData::AddGlobalVars(std::string_view name, std::string_view handle_unknown) {
    // Builds the same bare entry as AddApplication and AddLibrary; only the name passed in tells
    // the three apart in the document.
    return data.push_back(NamedData(name, handle_unknown));
}
Data& AddData::AddLibrary(std::string_view name, std::string_view handle_unknown) {
    return data.push_back(NamedData(name, handle_unknown));
}

// Appends without looking for a property of the same name, so calling it twice gives two entries.
Property& ProjectInformation::AddProperty(std::string_view name, std::string_view type,
                                          std::string_view value) {
    return properties.push_back(Property{std::string(name), std::string(type), std::string(value)});
}

GlobalVars& MixedAttrsVarList::AddGlobalVar(std::string_view name) {
    GlobalVars list;
    list.name = std::string(name);
    // The list starts with empty extension data, so callers can add to it at once. It also matters
    // for merging: GlobalVars::AddNewInformation takes over extension data only where a list
    // already has some.
    list.addData.emplace();
    return globalVars.push_back(std::move(list));
}

// Does not check whether the library is already listed; that comparison is made only in
// Libraries::AddNewInformation. The four flags are plain bools in a row, so their order at the
// call needs care. Parameters stay unset until AddParameters is called.
Library& Libraries::AddLibrary(std::string_view name, std::string_view namespace_name,
                               std::string_view default_resolution, std::string_view resolver_guid,
                               bool hide_when_referenced_as_dependency, bool publish_symbols_in_container,
                               bool system_library, bool link_all_content) {
    Library library;
    library.Name = std::string(name);
    library.Namespace = std::string(namespace_name);
    library.DefaultResolution = std::string(default_resolution);
    library.ResolverGuid = std::string(resolver_guid);
    library.HideWhenReferencedAsDependency = hide_when_referenced_as_dependency;
    library.PublishSymbolsInContainer = publish_symbols_in_container;
    library.SystemLibrary = system_library;
    library.LinkAllContent = link_all_content;
    return libraries.push_back(std::move(library));
}

Library& Libraries::AppendLibrary(const Library& library) {
    return libraries.push_back(library);
}

// Each call starts an empty set: earlier parameters are destroyed and references to them become
// invalid. Call it once per library and keep the result.
Parameters& Library::AddParameters() {
    return parameters.emplace();
}

// An absent name or value is stored as empty text, so the two cases can't be told apart
// afterwards.
Parameter& Parameters::AddParameter(OptionalText name, OptionalText value) {
    return parameters.push_back(Parameter{std::string(name.value_or("")), std::string(value.value_or(""))});
}

// One payload per `data`: the inheritance texts and the assignments replace a payload of another kind.
void Data::AddExtends(std::string_view text) {
    // A second call overwrites the text and does not extend it. The same holds for AddImplements,
    // so several interface names have to come in one string.
    MakePayload<Inheritance>().Extends = std::string(text);
}

void Data::AddImplements(std::string_view text) {
    MakePayload<Inheritance>().Implements = std::string(text);
}

InputAssignment& Data::AddInputAssignment(std::string_view input, std::string_view value) {
    return MakePayload<InputAssignments>().assignments.push_back(
        InputAssignment{std::string(input), std::string(value)});
}

EnumValue& EnumValueDocumentation::AddDocumentation(std::string_view xmlns, std::string_view value_name,
                                                    std::string_view text) {
    return enumValues.push_back(
        EnumValue{std::string(value_name), EnumDocumentation{std::string(xmlns), std::string(text)}});
}

// Name and id are set together and only after the id exists, so a failure leaves the method as it
// was. The id is random and does not pass through an ObjectIdSource.
Result<void> Method::NewMethod(std::string_view method_name) {
    Result<std::string> id = NewObjectId();
    if (!id) return tl::unexpected(id.error());
    name = std::string(method_name);
    ObjectId = std::move(*id);
    return {};
}

Result<Method*> Methods::AddMethod(std::string_view name) {
    Method method;
    // The method is completed before it is appended, so a failed id adds nothing to the list.
    if (auto made = method.NewMethod(name); !made) return tl::unexpected(made.error());
    return &methods.push_back(std::move(method));
}

// Replaces the whole body; text from an earlier call is lost, not continued.
void Method::AddBody(std::string_view xmlns, std::string_view text) {
    body = Body{ST{Xhtml{std::string(xmlns), std::string(text)}}};
}

Interface& Method::AddInterface() {
    // Created on the first call and returned unchanged later, so it can be called repeatedly
    // without losing content, unlike Library::AddParameters.
    if (!interface_) interface_.emplace();
    return *interface_;
}

// Gives the interface its identity in the same all-or-nothing way as Method::NewMethod.
Result<void> TypeInterface::NewInterface(std::string_view interface_name) {
    Result<std::string> id = NewObjectId();
    if (!id) return tl::unexpected(id.error());
    name = std::string(interface_name);
    ObjectId = std::move(*id);
    return {};
}

Result<Method*> TypeInterface::AddMethod(std::string_view method_name) {
    // The method list appears with the first request for a method; an interface that never gets
    // one has no list at all.
    if (!methods) methods.emplace();
    return methods->AddMethod(method_name);
}

}  // namespace kodrun::plcopen
