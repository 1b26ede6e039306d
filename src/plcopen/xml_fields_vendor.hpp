/*
 * Describes what stands inside an addData element. AddData lists its data children, Data gives its
 * variant to the visitor's Payload, and PayloadFields turns the kind it holds into one or more
 * child elements named by kPayloadElement. The same table serves both directions: it names the
 * element when writing and identifies the kind when reading. Kinds such as Pou and Configurations
 * have their Fields in the including header, and several records here hold an addData again, so
 * the walk can pass through these templates repeatedly.
 */
#pragma once
// Internal: the fields of the vendor extension elements (see xml_fields.hpp for the visitor).
#include <string_view>
#include <type_traits>

#include "plcopen/plcopen_xml.hpp"
#include "plcopen/record_of.hpp"

namespace kodrun::plcopen::xml {

// The child element that carries each payload kind of a `data`; the decoder picks the kind by it.
template <typename T>
inline constexpr std::string_view kPayloadElement = "";
// The names have to stay distinct, since reading has nothing else to tell the kinds apart. XML
// names are case-sensitive, so the mix of capitals and small letters below is part of the format.
// A new kind needs a specialisation here and a Fields or PayloadFields overload.
template <>
inline constexpr std::string_view kPayloadElement<Attributes> = "Attributes";
template <>
inline constexpr std::string_view kPayloadElement<Configurations> = "configurations";
template <>
inline constexpr std::string_view kPayloadElement<DataType> = "dataType";
template <>
inline constexpr std::string_view kPayloadElement<Device> = "Device";
template <>
inline constexpr std::string_view kPayloadElement<GlobalVars> = "globalVars";
template <>
inline constexpr std::string_view kPayloadElement<Inheritance> = "Inheritance";
template <>
inline constexpr std::string_view kPayloadElement<TypeInterface> = "Interface";
// The kind is a list but the name is that of a single entry, because the entries have no element
// around them. DataVariables with variable works the same way.
template <>
inline constexpr std::string_view kPayloadElement<InputAssignments> = "InputAssignment";
template <>
inline constexpr std::string_view kPayloadElement<Libraries> = "Libraries";
template <>
inline constexpr std::string_view kPayloadElement<Method> = "Method";
template <>
inline constexpr std::string_view kPayloadElement<MixedAttrsVarList> = "MixedAttrsVarList";
template <>
inline constexpr std::string_view kPayloadElement<ObjectIdText> = "ObjectId";
template <>
inline constexpr std::string_view kPayloadElement<Pou> = "pou";
template <>
inline constexpr std::string_view kPayloadElement<ProjectInformation> = "ProjectInformation";
template <>
inline constexpr std::string_view kPayloadElement<ProjectStructure> = "ProjectStructure";
template <>
inline constexpr std::string_view kPayloadElement<Resource> = "resource";
template <>
inline constexpr std::string_view kPayloadElement<TaskSettings> = "TaskSettings";
template <>
inline constexpr std::string_view kPayloadElement<ValuesData> = "values";
template <>
inline constexpr std::string_view kPayloadElement<DataVariables> = "variable";
template <>
inline constexpr std::string_view kPayloadElement<EnumValueDocumentation> = "EnumValueDocumentation";

// A payload is a child element of its kind's name, but for the kinds below.
template <typename V, typename S>
void PayloadFields(V& v, S& payload) {
    // The encoder passes const records, and kPayloadElement of a const type would miss the
    // specialisation, hence remove_const_t. The assertion turns an empty name into a build error
    // instead of a nameless element in the output.
    static_assert(!kPayloadElement<std::remove_const_t<S>>.empty(), "a payload kind without element name");
    v.Child(kPayloadElement<std::remove_const_t<S>>, payload);
}

// The entries stand directly in the `data`, one element each.
template <typename V, Of<InputAssignments> S>
void PayloadFields(V& v, S& payload) {
    // Two assignments give two InputAssignment elements side by side in the data. An empty list
    // gives no child at all, so on reading nothing is left to name the kind.
    v.Children(kPayloadElement<InputAssignments>, payload.assignments);
}

// The Of constraint makes this overload more constrained than the general one, so overload
// resolution prefers it. Without it the whole list would be walked as one child record.
template <typename V, Of<DataVariables> S>
void PayloadFields(V& v, S& payload) {
    v.Children(kPayloadElement<DataVariables>, payload.variables);
}

template <typename V, Of<ObjectIdText> S>
void PayloadFields(V& v, S& payload) {
    // The payload is a bare text, so it becomes a text-only child and not a record with
    // attributes.
    v.TextElement(kPayloadElement<ObjectIdText>, payload.text);
}

// Only `data` children: anything else in an `addData` is an error when read.
template <typename V, Of<AddData> S>
void Fields(V& v, S& add_data) {
    v.OnlyChildren("data", add_data.data);
}

template <typename V, Of<Data> S>
void Fields(V& v, S& data) {
    // The walk does not check the name against the payload: the kind is taken from the child
    // element alone. Code that builds a data has to choose a name that fits what it puts in.
    v.Attr("name", data.name);
    v.Attr("handleUnknown", data.handleUnknown);
    v.Payload(data.payload);
}

template <typename V, Of<Attributes> S>
void Fields(V& v, S& attributes) {
    v.Children("Attribute", attributes.attributes);
}

template <typename V, Of<Attribute> S>
void Fields(V& v, S& attribute) {
    v.Attr("Name", attribute.Name);
    // An attribute without a value is written with its Name alone. Parameter below differs: its
    // Value goes through plain Attr.
    v.AttrIfNotEmpty("Value", attribute.Value);
}

template <typename V, Of<ProjectInformation> S>
void Fields(V& v, S& information) {
    v.Children("property", information.properties);
}

template <typename V, Of<Property> S>
void Fields(V& v, S& property) {
    // These attribute names start with a small letter, unlike the Name of Attribute, Library and
    // Parameter. The value is the text of the element, not an attribute.
    v.Attr("name", property.name);
    v.Attr("type", property.type);
    v.Text(property.value);
}

template <typename V, Of<TaskSettings> S>
void Fields(V& v, S& settings) {
    v.Attr("KindOfTask", settings.KindOfTask);
    // The number and its unit travel as two attributes, so a change to one has to keep the other
    // in step. The watchdog has its own TimeUnit, independent of this one.
    v.Attr("Interval", settings.Interval);
    v.Attr("IntervalUnit", settings.IntervalUnit);
    v.Attr("WithinSPSTimeSlicing", settings.WithinSPSTimeSlicing);
    v.Child("Watchdog", settings.watchdog);
}

template <typename V, Of<TaskWatchDog> S>
void Fields(V& v, S& watchdog) {
    v.Attr("Enabled", watchdog.Enabled);
    v.Attr("TimeUnit", watchdog.TimeUnit);
    v.Attr("Sensitivity", watchdog.Sensitivity);
}

template <typename V, Of<MixedAttrsVarList> S>
void Fields(V& v, S& mixed) {
    // Each list has its own retain and persistent attributes, so variables with different
    // qualifiers can share one payload by standing in separate lists.
    v.Children("globalVars", mixed.globalVars);
}

template <typename V, Of<Libraries> S>
void Fields(V& v, S& libraries) {
    v.Children("Library", libraries.libraries);
    // This addData belongs to the library list itself and sits inside the payload of an outer
    // data, so the nesting is addData, data, Libraries, addData.
    v.Child("addData", libraries.addData);
}

template <typename V, Of<Library> S>
void Fields(V& v, S& library) {
    v.Attr("Name", library.Name);
    v.Attr("Namespace", library.Namespace);
    v.Attr("HideWhenReferencedAsDependency", library.HideWhenReferencedAsDependency);
    v.Attr("PublishSymbolsInContainer", library.PublishSymbolsInContainer);
    v.Attr("SystemLibrary", library.SystemLibrary);
    v.Attr("LinkAllContent", library.LinkAllContent);
    // Leaving an attribute out is not the same XML as writing it empty, so a library without a
    // resolution or a resolver shows no trace of them.
    v.AttrIfNotEmpty("DefaultResolution", library.DefaultResolution);
    v.AttrIfNotEmpty("ResolverGuid", library.ResolverGuid);
    v.Child("Parameters", library.parameters);
}

template <typename V, Of<Parameters> S>
void Fields(V& v, S& parameters) {
    v.Children("Parameter", parameters.parameters);
}

template <typename V, Of<Parameter> S>
void Fields(V& v, S& parameter) {
    v.Attr("Name", parameter.Name);
    v.Attr("Value", parameter.Value);
}

template <typename V, Of<Device> S>
void Fields(V& v, S& device) {
    // Namespace declarations are treated as ordinary attributes under their literal names, prefix
    // included. The plain xmlns sets the default namespace for the device and its descendants,
    // apart from any that declare another.
    v.Attr("xmlns:xsd", device.xmlnsXsd);
    v.Attr("xmlns:xsi", device.xmlnsXsi);
    v.Attr("xmlns", device.xmlns);
    v.Child("DeviceType", device.deviceType);
}

template <typename V, Of<DeviceType> S>
void Fields(V& v, S& type) {
    v.Child("DeviceIdentification", type.deviceIdentification);
    v.Children("Connector", type.connectors);
    // No member stands behind this element, so content found in it on reading is not kept and is
    // written back empty.
    v.EmptyElement("DeviceParameterSet");
}

template <typename V, Of<DeviceIdentification> S>
void Fields(V& v, S& identification) {
    // An empty part of the identification leaves out its whole element, whereas HostParameterSet
    // of a connector goes through TextElement, which does not test for empty text.
    v.TextElementIfNotEmpty("Type", identification.Type);
    v.TextElementIfNotEmpty("Id", identification.Id);
    v.TextElementIfNotEmpty("Version", identification.Version);
}

template <typename V, Of<Connector> S>
void Fields(V& v, S& connector) {
    v.AttrIfNotEmpty("moduleType", connector.moduleType);
    v.AttrIfNotEmpty("interface", connector.interface_);
    v.AttrIfNotEmpty("connectorId", connector.connectorId);
    v.TextElement("HostParameterSet", connector.HostParameterSet);
}

template <typename V, Of<ProjectStructure> S>
void Fields(V& v, S& structure) {
    // Objects and folders contain each other, so the tree is walked to whatever depth the data
    // has. On each level the objects come before the folders: object A, folder F, object B is
    // written as A, B, F.
    v.Children("Object", structure.objects);
    v.Children("Folder", structure.folders);
}

template <typename V, Of<Object> S>
void Fields(V& v, S& object) {
    v.Attr("Name", object.Name);
    v.Attr("ObjectId", object.ObjectId);
    v.Children("Object", object.objects);
    v.Children("Folder", object.folders);
}

template <typename V, Of<Folder> S>
void Fields(V& v, S& folder) {
    // A folder is told by name only, while an object also carries an ObjectId.
    v.Attr("Name", folder.Name);
    v.Children("Object", folder.objects);
    v.Children("Folder", folder.folders);
}

template <typename V, Of<Inheritance> S>
void Fields(V& v, S& inheritance) {
    v.TextElement("Extends", inheritance.Extends);
    // One text is passed, not a list, so several implemented interfaces have to be joined into it
    // beforehand.
    v.TextElement("Implements", inheritance.Implements);
}

template <typename V, Of<TypeInterface> S>
void Fields(V& v, S& type) {
    v.AttrIfNotEmpty("name", type.name);
    v.Attr("ObjectId", type.ObjectId);
    // This child differs from its parent element by its first letter alone: Interface is the type,
    // interface holds its variable sections. Keep the case.
    v.Child("interface", type.interface_);
    v.Child("Methods", type.methods);
    v.Child("addData", type.addData);
    v.Child("documentation", type.documentation);
}

template <typename V, Of<Methods> S>
void Fields(V& v, S& methods) {
    // A Method stands here inside a type's list and is also a payload kind of its own; the
    // overload below describes both.
    v.Children("Method", methods.methods);
}

template <typename V, Of<Method> S>
void Fields(V& v, S& method) {
    v.Attr("name", method.name);
    v.Attr("ObjectId", method.ObjectId);
    v.Child("interface", method.interface_);
    v.Child("body", method.body);
    v.Child("addData", method.addData);
}

template <typename V, Of<InputAssignment> S>
void Fields(V& v, S& assignment) {
    // Name and Value are text children here, not attributes as in Parameter.
    v.TextElement("Name", assignment.Name);
    v.TextElement("Value", assignment.Value);
}

template <typename V, Of<EnumValueDocumentation> S>
void Fields(V& v, S& documentation) {
    v.Children("EnumValue", documentation.enumValues);
}

template <typename V, Of<EnumValue> S>
void Fields(V& v, S& value) {
    // The entry refers to its enumeration value by this text alone; the walk does not check that
    // such a value exists.
    v.TextElement("Name", value.Name);
    v.Child("Documentation", value.documentation);
}

template <typename V, Of<EnumDocumentation> S>
void Fields(V& v, S& documentation) {
    // This differs from the general Documentation: the namespace sits on the documentation element
    // and xhtml is a plain text child, not an Xhtml record with its own xmlns. The two can't share
    // an overload.
    v.Attr("xmlns", documentation.xmlns);
    v.TextElement("xhtml", documentation.xhtml);
}

}  // namespace kodrun::plcopen::xml
