/*
 * Each overload of Fields passes the members of one record to a visitor, in the order in which
 * their elements and attributes stand in the XML. The overloads hold no reading or writing logic
 * and no state: what a call does with a member is up to the visitor. Child and Children hand over
 * nested records, each described by the overload for its own type, so a walk that starts at
 * PLCOpenXML goes down the whole document. The addData branches continue in the vendor header,
 * whose payloads lead back to records described here, such as Pou and Resource.
 */
#pragma once
// Internal: the attributes and children of every element, in document order, told once and walked by
// the encoder and by the decoder, so both agree on names, order and the always/optional/list rules.
//
// A visitor offers:
//   Attr(name, text | optional text | integer | boolean | optional boolean)   written always / when set
//   AttrIfNotEmpty(name, text)                                                  written when not empty
//   Child(name, record | optional record), Children(name, List)                 child elements
//   TextElement(name, text | optional text), TextElementIfNotEmpty(name, text)  text-only children
//   Text(text)                           the element's own text
//   EmptyElement(name)                   a child always written empty and never read
//   OnlyChildren(name, List)             children of one name; the decoder rejects any other element
//   Choice(variant, with_usint)          at most one type element
//   WrittenOnly(name, variant)           written, never read back
//   Payload(variant)                     the one payload of a `data`, told by PayloadFields of its kind;
//                                        read from the first child that names a kind
//
// The records are walked const by the encoder and mutable by the decoder, hence `Of<T> S`.
#include <string_view>

#include "plcopen/plcopen_xml.hpp"
#include "plcopen/record_of.hpp"
#include "plcopen/xml_fields_vendor.hpp"

namespace kodrun::plcopen::xml {

// Element names of the alternatives of a type element.
template <typename T>
inline constexpr std::string_view kChoiceElement = "";
// The specialisations are keyed on the plain type. A lookup with a const-qualified type, such as
// const Derived from the encoder's walk, would select the primary template instead, so strip const
// first.
template <>
inline constexpr std::string_view kChoiceElement<Derived> = "derived";
template <>
inline constexpr std::string_view kChoiceElement<Pointer> = "pointer";
template <>
inline constexpr std::string_view kChoiceElement<Array> = "array";

// Skeleton.

template <typename V, Of<PLCOpenXML> S>
void Fields(V& v, S& doc) {
    // XML keeps attributes in the start tag, so in these overloads the attribute calls stand
    // before the first child or text call. Keep to that when adding a member, since a visitor that
    // writes as it goes can't return to the start tag.
    v.Attr("xmlns", doc.xmlns);
    v.Child("fileHeader", doc.fileHeader);
    v.Child("contentHeader", doc.contentHeader);
    v.Child("types", doc.types);
    v.Child("instances", doc.instances);
    v.Child("addData", doc.addData);
}

template <typename V, Of<FileHeader> S>
void Fields(V& v, S& header) {
    v.Attr("companyName", header.companyName);
    v.Attr("companyURL", header.companyURL);
    v.Attr("productName", header.productName);
    v.Attr("productVersion", header.productVersion);
    v.Attr("creationDateTime", header.creationDateTime);
}

template <typename V, Of<ContentHeader> S>
void Fields(V& v, S& header) {
    v.Attr("name", header.name);
    v.Attr("version", header.version);
    v.Attr("modificationDateTime", header.modificationDateTime);
    v.Attr("organization", header.organization);
    v.Attr("author", header.author);
    v.TextElement("Comment", header.Comment);
    v.Child("coordinateInfo", header.coordinateInfo);
    v.Child("addData", header.addData);
}

template <typename V, Of<CoordinateInfo> S>
void Fields(V& v, S& info) {
    v.Child("fbd", info.fbd);
    v.Child("ld", info.ld);
    v.Child("sfc", info.sfc);
}

// The three languages hold just a scaling here and share one body. The constraint keeps the
// template from accepting other records and then failing inside on a member they lack.
template <typename V, typename S>
requires Of<S, FBD> || Of<S, LD> || Of<S, SFC>
void Fields(V& v, S& graphics) {
    v.Child("scaling", graphics.scaling);
}

template <typename V, Of<Scaling> S>
void Fields(V& v, S& scaling) {
    v.Attr("x", scaling.x);
    v.Attr("y", scaling.y);
}

template <typename V, Of<Types> S>
void Fields(V& v, S& types) {
    v.Child("dataTypes", types.dataTypes);
    v.Child("pous", types.pous);
}

template <typename V, Of<DataTypes> S>
void Fields(V& v, S& types) {
    v.Children("dataType", types.dataTypes);
}

template <typename V, Of<Pous> S>
void Fields(V& v, S& pous) {
    v.Children("pou", pous.pous);
}

template <typename V, Of<Instances> S>
void Fields(V& v, S& instances) {
    v.Child("configurations", instances.configurations);
}

// Configurations, resources, tasks.

template <typename V, Of<Configurations> S>
void Fields(V& v, S& configurations) {
    v.Children("configuration", configurations.configurations);
}

template <typename V, Of<Configuration> S>
void Fields(V& v, S& configuration) {
    v.Attr("name", configuration.name);
    v.Children("resource", configuration.resources);
    v.Child("addData", configuration.addData);
}

template <typename V, Of<Resource> S>
void Fields(V& v, S& resource) {
    v.Attr("name", resource.name);
    v.Children("task", resource.tasks);
    v.Children("globalVars", resource.globalVars);
    v.Child("addData", resource.addData);
}

template <typename V, Of<Task> S>
void Fields(V& v, S& task) {
    v.Attr("name", task.name);
    // An empty single or interval leaves its attribute out. A task Main with an interval of
    // T#20ms, no single and priority 1 gives name, interval and priority, in that order.
    v.AttrIfNotEmpty("single", task.single);
    v.AttrIfNotEmpty("interval", task.interval);
    v.Attr("priority", task.priority);
    v.Children("pouInstance", task.pouInstances);
    v.Child("addData", task.addData);
}

template <typename V, Of<PouInstance> S>
void Fields(V& v, S& instance) {
    v.Attr("name", instance.name);
    v.Attr("typeName", instance.typeName);
    v.Child("documentation", instance.documentation);
}

template <typename V, Of<GlobalVars> S>
void Fields(V& v, S& list) {
    v.Attr("name", list.name);
    // The member's type decides what happens to a flag: a plain boolean is written whatever its
    // value, while an optional one is left out until it is set. Changing the type of such a member
    // therefore changes the written XML.
    v.Attr("retain", list.retain);
    v.Attr("persistent", list.persistent);
    v.Children("variable", list.variables);
    v.Child("addData", list.addData);
    v.Child("documentation", list.documentation);
}

// POUs and interfaces.

template <typename V, Of<Pou> S>
void Fields(V& v, S& pou) {
    v.Attr("name", pou.name);
    v.Attr("pouType", pou.pouType);
    v.Child("interface", pou.interface_);
    v.Child("body", pou.body);
    v.Child("addData", pou.addData);
}

template <typename V, Of<Interface> S>
void Fields(V& v, S& pou_interface) {
    v.Child("returnType", pou_interface.returnType);
    // Input and local sections are lists because their qualifiers belong to the section, not to a
    // variable: constant and non-constant locals need two localVars elements. The other sections
    // occur at most once. All input sections are written ahead of all local ones, so an
    // interleaved order in a source is not kept.
    v.Children("inputVars", pou_interface.inputVars);
    v.Children("localVars", pou_interface.localVars);
    v.Child("inOutVars", pou_interface.inOutVars);
    v.Child("outputVars", pou_interface.outputVars);
    v.Child("tempVars", pou_interface.tempVars);
    v.Child("addData", pou_interface.addData);
    v.Child("documentation", pou_interface.documentation);
}

template <typename V, Of<InputVars> S>
void Fields(V& v, S& section) {
    v.Attr("retain", section.retain);
    v.Attr("persistent", section.persistent);
    v.Children("variable", section.variables);
}

template <typename V, Of<LocalVars> S>
void Fields(V& v, S& section) {
    v.Attr("retain", section.retain);
    v.Attr("persistent", section.persistent);
    v.Attr("constant", section.constant);
    v.Children("variable", section.variables);
}

// No qualifiers are told for these three sections. One that needs an attribute of its own has to
// leave this shared overload first.
template <typename V, typename S>
requires Of<S, InOutVars> || Of<S, OutputVars> || Of<S, TempVars>
void Fields(V& v, S& section) {
    v.Children("variable", section.variables);
}

template <typename V, Of<Variable> S>
void Fields(V& v, S& variable) {
    v.Attr("name", variable.name);
    v.Child("type", variable.type);
    v.Child("initialValue", variable.initialValue);
    v.Child("addData", variable.addData);
    v.Child("documentation", variable.documentation);
}

template <typename V, Of<Body> S>
void Fields(V& v, S& body) {
    // Structured text is the one body language walked; a body in another language has no member to
    // land in.
    v.Child("ST", body.st);
}

// Source code and documentation are wrapped alike, so program text is reached through body, ST,
// xhtml and then the text of that element.
template <typename V, typename S>
requires Of<S, ST> || Of<S, Documentation>
void Fields(V& v, S& holder) {
    v.Child("xhtml", holder.xhtml);
}

template <typename V, Of<Xhtml> S>
void Fields(V& v, S& xhtml) {
    v.Attr("xmlns", xhtml.xmlns);
    // The content is one string. Markup elements nested in the xhtml have no record, so this walk
    // does not describe them.
    v.Text(xhtml.text);
}

// Types and values.

template <typename V, typename S>
requires Of<S, Type> || Of<S, ReturnType>
void Fields(V& v, S& type) {
    // The flag is what separates this overload from the next: the type of a variable or a return
    // value is walked with false, the base type of a pointer or an array with true. Merging the
    // two would treat both places alike and change what one of them writes or reads.
    v.Choice(type.element, false);
}

template <typename V, typename S>
requires Of<S, BaseType> || Of<S, BaseTypeArray>
void Fields(V& v, S& type) {
    v.Choice(type.element, true);
}

template <typename V, Of<Derived> S>
void Fields(V& v, S& derived) {
    v.Attr("name", derived.name);
}

template <typename V, Of<Pointer> S>
void Fields(V& v, S& pointer) {
    v.Child("baseType", pointer.baseType);
}

template <typename V, Of<Array> S>
void Fields(V& v, S& array) {
    v.Child("dimension", array.dimension);
    // The dereference gives the visitor the record itself instead of its holder. The holder must
    // therefore already own a record when the walk begins, also when the decoder is about to fill
    // it. One dimension is told for each array, so further dimensions have to come from an array
    // as base type.
    v.Child("baseType", *array.baseType);
}

template <typename V, Of<Dimension> S>
void Fields(V& v, S& dimension) {
    v.Attr("lower", dimension.lower);
    v.Attr("upper", dimension.upper);
}

template <typename V, Of<InitialValue> S>
void Fields(V& v, S& initial) {
    // Nothing here makes the three forms exclusive: whichever members are set are passed on in
    // this order. Code that builds an initial value has to set just the one it means.
    v.Child("simpleValue", initial.simpleValue);
    v.Child("structValue", initial.structValue);
    v.Child("arrayValue", initial.arrayValue);
}

template <typename V, Of<SimpleValue> S>
void Fields(V& v, S& simple) {
    v.Attr("value", simple.value);
}

// Values nest through this overload: a value may hold an arrayValue or structValue, which again
// lists value elements. An array of two structures is an arrayValue with two values, each holding
// a structValue with its members. The depth is limited by the data alone.
template <typename V, typename S>
requires Of<S, ArrayValue> || Of<S, StructValue> || Of<S, ValuesData>
void Fields(V& v, S& values) {
    v.Children("value", values.values);
}

template <typename V, Of<Value> S>
void Fields(V& v, S& value) {
    v.Attr("name", value.name);
    v.Attr("member", value.member);
    v.Attr("value", value.value);
    // The order here is the reverse of that in InitialValue: array, structure, simple. It shows in
    // the output if more than one is set, so don't align the two lists for looks.
    v.Child("arrayValue", value.arrayValue);
    v.Child("structValue", value.structValue);
    v.Child("simpleValue", value.simpleValue);
}

// Data types.

template <typename V, Of<DataType> S>
void Fields(V& v, S& type) {
    v.Attr("name", type.name);
    // The decoder leaves baseType as it was, so a document that is read and written again does not
    // carry over the enumeration or structure it had. Code that compares a decoded document with a
    // built one must allow for this.
    v.WrittenOnly("baseType", type.baseType);
    v.Child("addData", type.addData);
    v.Child("documentation", type.documentation);
}

template <typename V, Of<BaseTypeEnum> S>
void Fields(V& v, S& base) {
    // The members are called enum_ and struct_ because the plain words are C++ keywords; the
    // element names have no underscore. An enumeration is written as baseType, enum, values, and a
    // structure as baseType, struct and its variable elements.
    v.Child("enum", base.enum_);
}

template <typename V, Of<Enum> S>
void Fields(V& v, S& type) {
    v.Child("values", type.values);
}

template <typename V, Of<BaseTypeStructure> S>
void Fields(V& v, S& base) {
    v.Child("struct", base.struct_);
}

template <typename V, Of<Structure> S>
void Fields(V& v, S& structure) {
    v.Attr("name", structure.name);
    v.Children("variable", structure.variables);
}

}  // namespace kodrun::plcopen::xml
