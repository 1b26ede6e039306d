// Builders of the document skeleton and of its elements: each appends at the end of its list and
// returns what it made.
#include "plcopen/plcopen_xml.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::plcopen {
namespace {

// Makes the optional extension data when missing.
AddData& Ensure(std::optional<AddData>& add_data) {
    if (!add_data) add_data.emplace();
    return *add_data;
}

// Gives new variables and task program entries a documentation with the XHTML namespace but no
// text, which SetDocumentation can fill later.
Documentation EmptyXhtmlDocumentation() {
    return Documentation{Xhtml{std::string(kXhtmlNamespace), ""}};
}

}  // namespace

// A null argument leaves its field as it is, so the text can be changed while the namespace set at
// creation is kept.
void SetDocumentation(std::optional<Documentation>& documentation, OptionalText ns, OptionalText text) {
    if (!documentation) documentation.emplace();
    if (ns) documentation->xhtml.xmlns = std::string(*ns);
    if (text) documentation->xhtml.text = std::string(*text);
}

AddData& PLCOpenXML::AddAddData() {
    return Ensure(addData);
}
AddData& ContentHeader::AddAddData() {
    return Ensure(addData);
}
AddData& Resource::AddAddData() {
    return Ensure(addData);
}
AddData& Pou::AddAddData() {
    return Ensure(addData);
}
AddData& Variable::AddAddData() {
    return Ensure(addData);
}
AddData& GlobalVars::AddAddData() {
    return Ensure(addData);
}
AddData& Libraries::AddAddData() {
    return Ensure(addData);
}
AddData& DataType::AddAddData() {
    return Ensure(addData);
}
AddData& Interface::AddAddData() {
    return Ensure(addData);
}

Configuration& Configurations::AddConfiguration(std::string_view name) {
    Configuration configuration;
    configuration.name = std::string(name);
    return configurations.push_back(std::move(configuration));
}

// The extension data is made up front and empty, so callers can attach programs or libraries to
// the resource without creating it first.
Resource& Configuration::AddResource(std::string_view element_name) {
    Resource resource;
    resource.name = std::string(element_name);
    resource.addData.emplace();
    return resources.push_back(std::move(resource));
}

// The resource becomes the payload itself. An earlier payload of this Data is destroyed by the
// emplace, and references to it end there.
Resource& Data::AddResource(std::string_view element_name) {
    Resource& resource = payload.emplace<Resource>();
    resource.name = std::string(element_name);
    resource.addData.emplace();
    return resource;
}

// Replaces the payload like AddResource does. The list gets extension data at once, whereas a list
// from Resource::AddGlobalVar has none until AddAddData is called.
GlobalVars& Data::AddGlobalVar(std::string_view element_name) {
    GlobalVars& list = payload.emplace<GlobalVars>();
    list.name = std::string(element_name);
    list.addData.emplace();
    return list;
}

Task& Resource::AddTask(std::string_view element_name, std::string_view single, std::string_view interval,
                        int64_t priority) {
    Task task;
    task.name = std::string(element_name);
    task.single = std::string(single);
    task.interval = std::string(interval);
    task.priority = priority;
    return tasks.push_back(std::move(task));
}

GlobalVars& Resource::AddGlobalVar(std::string_view element_name) {
    GlobalVars list;
    list.name = std::string(element_name);
    return globalVars.push_back(std::move(list));
}

// Adds a reference by name to the task; whether a program of that name exists is not looked up
// here.
PouInstance& Task::AddPOU(std::string_view element_name) {
    PouInstance instance;
    instance.name = std::string(element_name);
    instance.documentation = EmptyXhtmlDocumentation();
    return pouInstances.push_back(std::move(instance));
}

Pou& Pous::AddPou(std::string_view name, std::string_view pou_type) {
    Pou pou;
    pou.name = std::string(name);
    pou.pouType = std::string(pou_type);
    return pous.push_back(std::move(pou));
}

// Stores a copy, so later edits have to go through the returned reference and not through the
// argument.
Pou& Pous::AppendPou(const Pou& pou) {
    return pous.push_back(pou);
}

// An interface holds all variable sections of a program, and emplace starts a fresh one: a second
// call drops the sections added so far and ends references into them.
Interface& Pou::AddInterface() {
    return interface_.emplace();
}

// Sets the whole body as structured text and replaces an earlier one; nothing is appended.
void Pou::AddBody(std::string_view xmlns, std::string_view text) {
    body = Body{ST{Xhtml{std::string(xmlns), std::string(text)}}};
}

DataType& DataTypes::AddDataType() {
    return dataTypes.push_back(DataType{});
}

// Resets the whole data type first, so extension data or documentation must be added after this
// call, not before. The name view must not point into this object, as the reset would end it
// before it is copied. The get cannot throw, since the variant was assigned that alternative in
// the same expression.
Enum& DataType::AddEnum(std::string_view type_name) {
    *this = DataType{};
    name = std::string(type_name);
    return std::get<BaseTypeEnum>(baseType = BaseTypeEnum{}).enum_;
}

// Same reset as in AddEnum, so calling one after the other on a data type leaves the later kind
// alone.
Structure& DataType::AddStructure(std::string_view type_name) {
    *this = DataType{};
    name = std::string(type_name);
    return std::get<BaseTypeStructure>(baseType = BaseTypeStructure{}).struct_;
}

Value& Enum::AddValue(std::string_view name, std::string_view value) {
    // The container appears with the first value; an enum that gets none keeps it absent.
    if (!values) values.emplace();
    Value& entry = values->values.push_back(Value{});
    entry.AddNewName(name);
    entry.value = std::string(value);
    return entry;
}

// Opens a new section on each call, because retain and constant are flags of a section and not of
// its variables. Differently flagged variables therefore need separate sections.
InputVars& Interface::AddInputVars() {
    return inputVars.push_back(InputVars{});
}

// Sets both flags on a section of its own, so plain inputs added through another section stay
// unaffected.
InputVars& Interface::AddRetainInputVars() {
    InputVars& section = AddInputVars();
    section.SetRetain();
    section.SetPersistent();
    return section;
}

LocalVars& Interface::AddLocalVars() {
    return localVars.push_back(LocalVars{});
}

LocalVars& Interface::AddRetainLocalVars() {
    LocalVars& section = AddLocalVars();
    section.SetRetain();
    section.SetPersistent();
    return section;
}

// Constants are local sections with the constant flag, so they land in localVars in the order of
// the calls.
LocalVars& Interface::AddConstantVars() {
    LocalVars& section = AddLocalVars();
    section.constant = true;
    return section;
}

// In-out, output and temp sections exist once per interface. Unlike the input and local ones, a
// repeated call replaces the section and its variables, so keep the returned reference.
InOutVars& Interface::AddInOutputVars() {
    return inOutVars.emplace();
}
OutputVars& Interface::AddOutputVars() {
    return outputVars.emplace();
}
TempVars& Interface::AddTempVars() {
    return tempVars.emplace();
}

ReturnType& Interface::AddReturnType(std::string_view type_name) {
    ReturnType& type = returnType.emplace();
    type.AssertDatatype(type_name);
    return type;
}

// Overwrites the initial value as a whole, including structure or array values set before.
void Variable::AddInitialSimpleValue(std::string_view text) {
    initialValue = InitialValue{SimpleValue{std::string(text)}, std::nullopt, std::nullopt};
}

// Reuses an existing structure, so repeated calls add members to the same one; a following
// AddInitialSimpleValue would discard it.
StructValue& Variable::AddInitialStructValue() {
    if (!initialValue) initialValue.emplace();
    if (!initialValue->structValue) initialValue->structValue.emplace();
    return *initialValue->structValue;
}

// Common start of scalar variables in sections, global lists and structures; the type name is
// resolved here, with the library namespace put in for its placeholder.
Variable NewVariable(std::string_view name, std::string_view type_name, std::string_view library_namespace) {
    Variable variable;
    variable.name = std::string(name);
    variable.type.AssertDatatype(type_name, library_namespace);
    variable.documentation = EmptyXhtmlDocumentation();
    return variable;
}

Variable NewArrayVariable(std::string_view name, std::string_view base_type_name,
                          const std::vector<std::string>& values, int64_t lower, int64_t upper) {
    Variable variable;
    variable.name = std::string(name);
    Array array;
    array.dimension = Dimension{lower, upper};
    // The base type is set before the array is moved into the variable; afterwards the local array
    // no longer holds it. The element is assigned directly because Type::AssertDatatype does not
    // parse array names and would make a derived type of them.
    array.baseType->AssertDatatype(base_type_name);
    variable.type.element = std::move(array);
    // Without values the variable gets no initial value at all, rather than an empty array.
    if (!values.empty()) {
        variable.initialValue.emplace().arrayValue = ArrayInitialValue(base_type_name, values);
    }
    variable.documentation = EmptyXhtmlDocumentation();
    return variable;
}

Variable& VariableSection::AddVariable(std::string_view name, std::string_view type_name,
                                       std::string_view library_namespace,
                                       const std::optional<std::string>& initial_value) {
    Variable variable = NewVariable(name, type_name, library_namespace);
    // Done before the move into the list; a null initial value leaves the variable without one.
    variable.AssertInitialValue(initial_value);
    return variables.push_back(std::move(variable));
}

Variable& VariableSection::AddArrayVariable(std::string_view name, std::string_view base_type_name,
                                            const std::vector<std::string>& values, int64_t lower,
                                            int64_t upper) {
    return variables.push_back(NewArrayVariable(name, base_type_name, values, lower, upper));
}

Variable& GlobalVars::AddVariable(std::string_view element_name, std::string_view type_name,
                                  std::string_view library_namespace) {
    return variables.push_back(NewVariable(element_name, type_name, library_namespace));
}

// Differs from AddVariable by the empty extension data, which is then ready for payloads; the type
// is resolved in the same way.
Variable& GlobalVars::AddStruct(std::string_view element_name, std::string_view type_name,
                                std::string_view library_namespace) {
    Variable& variable = AddVariable(element_name, type_name, library_namespace);
    variable.addData.emplace();
    return variable;
}

Variable& GlobalVars::AddArrayVariable(std::string_view element_name, std::string_view base_type_name,
                                       const std::vector<std::string>& values, int64_t lower, int64_t upper) {
    return variables.push_back(NewArrayVariable(element_name, base_type_name, values, lower, upper));
}

Variable& Structure::AddVariable(std::string_view element_name, std::string_view type_name,
                                 std::string_view library_namespace) {
    return variables.push_back(NewVariable(element_name, type_name, library_namespace));
}

// The bounds go to the array type unchanged, and the values become its initial value with string
// elements quoted.
Variable& Structure::AddArrayVariable(std::string_view element_name, std::string_view base_type_name,
                                      const std::vector<std::string>& values, int64_t lower, int64_t upper) {
    return variables.push_back(NewArrayVariable(element_name, base_type_name, values, lower, upper));
}

}  // namespace kodrun::plcopen
