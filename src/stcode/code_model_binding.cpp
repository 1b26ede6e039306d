/*
 * Defines what program templates can reach: the functions they call by name, and the fields and
 * methods of each record they walk through. Builder::RunTemplate passes the function map when it
 * parses a file and the builder as the root value when it executes it; from there templates go on
 * to ObjectData, its objects and their parameters, or to the cached declarations. The strings are
 * the names template files use, so renaming one breaks the templates that mention it. Some methods
 * change the record they are called on, so the order of calls in a template matters.
 */
#include "stcode/code_model_binding.hpp"

#include <cstdint>

#include "stcode/comment_text.hpp"
#include "stcode/parameter_lists.hpp"

namespace kodrun::stcode {
namespace {

using templating::Value;

// Templates hand kinds over as plain integers. The cast does no range check, so the number has to
// be that of a ParameterKind enumerator.
ParameterKind KindOf(int64_t kind) {
    return static_cast<ParameterKind>(kind);
}

// A list of declared variables, as templates hand it over.
Result<bool> CheckEmptyOf(const Value& list, const std::string& platform) {
    // Nil is tested before the kind, so an absent list counts as a plain "no" and not as a wrong
    // type. False is also the answer for an empty list.
    if (list.IsNil()) return false;
    if (list.kind() != Value::Kind::List) {
        return fail(ErrorKind::Internal, "CheckEmpty: expected a list of Vars, got {}", TypeName(list));
    }
    if (list.Size() == 0) return false;
    // The first element alone decides, for its type as well as for the platform; later elements
    // are not looked at. The size test above guarantees that it exists.
    const Value first = list.At(0);
    const Vars* vars = first.Record().As<Vars>();
    if (!vars)
        return fail(ErrorKind::Internal, "CheckEmpty: expected a list of Vars, got a list of {}",
                    TypeName(first));
    return vars->HasPlatform(platform);
}

}  // namespace

// These names are resolved against the map given at parse time, so a function that templates
// should call has to be added here. CheckEmpty, despite its name, is true when the first Vars of
// the list has the platform.
templating::FuncMap TemplateFunctions() {
    templating::FuncMap functions;
    functions.emplace("CheckEmpty", templating::MakeFunction(CheckEmptyOf));
    functions.emplace("CommentText",
                      templating::MakeFunction([](const std::string& text) { return CommentText(text); }));
    return functions;
}

}  // namespace kodrun::stcode

namespace kodrun::templating {

using namespace kodrun::stcode;

// The root record of every template that the builder runs. LoadDeclaration and RunTemplate are not
// bound, so a template can look up declarations that are already cached but cannot read further
// ones through the builder.
void RecordBinding<Builder>::Bind(RecordBinder<Builder>& b) {
    b.Field("GenerateText", &Builder::GenerateText)
        .Field("DeclarationDir", &Builder::DeclarationDir)
        .Field("Declarations", &Builder::Declarations)
        .Field("ObjectData", &Builder::ObjectData)
        .Method("GetDeclaration",
                [](Builder& builder, const std::string& type, const std::string& version) {
                    // The lambda settles which overload is meant, as a bare member pointer would
                    // be ambiguous between the const and non-const versions. Here it is the
                    // non-const one, which gives null for a declaration not yet loaded.
                    return builder.GetDeclaration(type, version);
                })
        .Method("GetGenerateText", &Builder::GetGenerateText);
}

// GetMetaValue and GetMetaSlice read the program's own Meta; the methods of the same names on an
// object read that object's Meta.
void RecordBinding<Data>::Bind(RecordBinder<Data>& b) {
    b.Field("Objects", &Data::Objects)
        .Field("Namespace", &Data::Namespace)
        .Field("Platform", &Data::Platform)
        .Field("ProgramName", &Data::ProgramName)
        .Field("Template", &Data::Template)
        .Field("Description", &Data::Description)
        .Field("Meta", &Data::Meta)
        .Method("GetMetaValue", &Data::GetMetaValue)
        .Method("GetMetaSlice", &Data::GetMetaSlice)
        .Method("GetNamespace", &Data::GetNamespace);
}

// Object is the object model's record and its code-model operations are free functions, so lambdas
// turn them into methods. GetNamespace spells out its return type because a lambda would otherwise
// deduce a plain string and copy it.
void RecordBinding<Object>::Bind(RecordBinder<Object>& b) {
    b.Field("Prefix", &Object::Prefix)
        .Field("Name", &Object::Name)
        .Field("Namespace", &Object::Namespace)
        .Field("Description", &Object::Description)
        .Field("Parameters", &Object::Parameters)
        .Field("Version", &Object::Version)
        .Field("Meta", &Object::Meta)
        .Method("GetPrefix", [](const Object& o) { return GetPrefix(o); })
        .Method("GetTempPrefix", [](const Object& o) { return GetTempPrefix(o); })
        .Method("GetDeclarationVersionDir", [](const Object& o) { return GetDeclarationVersionDir(o); })
        .Method("GetNamespace", [](const Object& o) -> const std::string& { return GetNamespace(o); })
        .Method("HasKey", [](const Object& o, const std::string& key) { return HasKey(o, key); })
        .Method("GetMetaValue",
                [](const Object& o, const std::string& key) { return GetMetaValue(o.Meta, key); })
        .Method("GetMetaSlice",
                [](const Object& o, const std::string& key) { return GetMetaSlice(o.Meta, key); })
        .Method("AddParameters", [](Object& o, int64_t kind, const std::string& name,
                                    const std::string& comment, const std::string& par_data,
                                    const std::string& base_type, const std::string& value_base_type,
                                    bool is_instance, bool on_instance, const std::string& value) {
            // Filled from positional arguments, where is_instance comes before on_instance;
            // swapping the two still compiles. Version is not among the arguments and keeps its
            // default.
            Parameter parameter;
            parameter.Name = name;
            parameter.Comment = comment;
            parameter.ParData = par_data;
            parameter.BaseType = base_type;
            parameter.ValueBaseType = value_base_type;
            parameter.IsInstance = is_instance;
            parameter.OnInstance = on_instance;
            parameter.Value = value;
            // The object is taken by reference, so the parameter stays on it and is visible to
            // whatever the template reads afterwards.
            o.AddParameters(KindOf(kind), std::move(parameter));
            // The call is made for its effect; returning an empty string gives the template a
            // value that adds no text.
            return std::string();
        });
}

// GetInputPars and GetOutputPars take the record as non-const, whereas CheckIfTempIsParData only
// reads it.
void RecordBinding<Parameters>::Bind(RecordBinder<Parameters>& b) {
    b.Field("PAR_IN", &Parameters::PAR_IN)
        .Field("PAR_DATA", &Parameters::PAR_DATA)
        .Field("PAR_OUT", &Parameters::PAR_OUT)
        .Field("PAR_TEMP", &Parameters::PAR_TEMP)
        .Method("GetInputPars", [](Parameters& p) { return GetInputPars(p); })
        .Method("GetOutputPars", [](Parameters& p) { return GetOutputPars(p); })
        .Method("CheckIfTempIsParData",
                [](const Parameters& p, const std::string& prefix, const std::string& name) {
                    return CheckIfTempIsParData(p, prefix, name);
                });
}

void RecordBinding<ParameterSlice>::Bind(RecordBinder<ParameterSlice>& b) {
    b.Field("Items", &ParameterSlice::Items).Method("GetPars", [](ParameterSlice& list, int64_t kind) {
        return GetPars(list, KindOf(kind));
    });
}

// The conversions change the parameter and hand back a copy of the result. Input and output conversion
// take the kind for the templates' call form; their rules do not depend on it.
void RecordBinding<Parameter>::Bind(RecordBinder<Parameter>& b) {
    // Of the methods that take a kind, ValidateParData is the one that uses it, and it leaves the
    // parameter unchanged. The three conversions ignore the argument.
    b.Field("Name", &Parameter::Name)
        .Field("Comment", &Parameter::Comment)
        .Field("BaseType", &Parameter::BaseType)
        .Field("ValueBaseType", &Parameter::ValueBaseType)
        .Field("Version", &Parameter::Version)
        .Field("ParData", &Parameter::ParData)
        .Field("OnInstance", &Parameter::OnInstance)
        .Field("IsInstance", &Parameter::IsInstance)
        .Field("Value", &Parameter::Value)
        .Method("TypeConversion",
                [](Parameter& p, int64_t /*kind*/) {
                    // The change is made in place before the copy is returned, so a second call on
                    // the same parameter starts from the converted values, not from the original
                    // ones.
                    TypeConversion(p);
                    return p;
                })
        .Method("InputConversion",
                [](Parameter& p, int64_t /*kind*/) {
                    InputConversion(p);
                    return p;
                })
        .Method("OutputConversion",
                [](Parameter& p, int64_t /*kind*/) {
                    OutputConversion(p);
                    return p;
                })
        .Method("ValidateParData",
                [](const Parameter& p, int64_t kind) { return ValidateParData(p, KindOf(kind)); });
}

void RecordBinding<Declaration>::Bind(RecordBinder<Declaration>& b) {
    // BindFields registers the record's fields and returns the binder, so the methods are chained
    // onto it. GetEOLChar accepts the list only to suit the template call; just the index and the
    // separator reach the declaration.
    BindFields(b)
        .Method("HasGlobalStruct", &Declaration::HasGlobalStruct)
        .Method("GetGlobalStruct", &Declaration::GetGlobalStruct)
        .Method("GetGlobalVarName", &Declaration::GetGlobalVarName)
        .Method("GetFBInstance", &Declaration::GetFBInstance)
        .Method("IsModbus", &Declaration::IsModbus)
        .Method("HasInputs", &Declaration::HasInputs)
        .Method("HasOutputs", &Declaration::HasOutputs)
        .Method("GetAllTempVars", &Declaration::GetAllTempVars)
        // The list only says which list the index counts in.
        .Method("GetEOLChar", [](const Declaration& d, const Value& /*list*/, int64_t index,
                                 const std::string& separator) { return d.GetEOLChar(index, separator); })
        .Method("Add", &Declaration::Add);
}

void RecordBinding<General>::Bind(RecordBinder<General>& b) {
    BindFields(b).Method("GetGlobalStruct", &General::GetGlobalStruct);
}

void RecordBinding<GlobalStruct>::Bind(RecordBinder<GlobalStruct>& b) {
    BindFields(b);
}

// This is the record type CheckEmpty expects as list elements; its HasPlatform is the same test
// that function applies to the first one.
void RecordBinding<Vars>::Bind(RecordBinder<Vars>& b) {
    BindFields(b)
        .Method("HasPlatform", &Vars::HasPlatform)
        .Method("IsCoil", &Vars::IsCoil)
        .Method("GetModbusDataArea", &Vars::GetModbusDataArea)
        .Method("GetModbusDatasize", &Vars::GetModbusDatasize);
}

void RecordBinding<Type>::Bind(RecordBinder<Type>& b) {
    BindFields(b);
}

void RecordBinding<Array>::Bind(RecordBinder<Array>& b) {
    BindFields(b);
}

void RecordBinding<InitialValues>::Bind(RecordBinder<InitialValues>& b) {
    BindFields(b);
}

void RecordBinding<Variable>::Bind(RecordBinder<Variable>& b) {
    BindFields(b)
        .Method("CheckPlatform", &Variable::CheckPlatform)
        .Method("CheckAttribute", &Variable::CheckAttribute);
}

void RecordBinding<Attribute>::Bind(RecordBinder<Attribute>& b) {
    BindFields(b).Method("CheckPlatform", &Attribute::CheckPlatform);
}

// Registers are asked for separately by 16 and 32 bits, so a template that handles both widths has
// to make both queries.
void RecordBinding<ModbusSection>::Bind(RecordBinder<ModbusSection>& b) {
    BindFields(b)
        .Method("HasCoils", &ModbusSection::HasCoils)
        .Method("HasDiscreteInputs", &ModbusSection::HasDiscreteInputs)
        .Method("HasInputRegister16", &ModbusSection::HasInputRegister16)
        .Method("HasHoldingRegister16", &ModbusSection::HasHoldingRegister16)
        .Method("HasInputRegister32", &ModbusSection::HasInputRegister32)
        .Method("HasHoldingRegister32", &ModbusSection::HasHoldingRegister32);
}

void RecordBinding<ModbusElement>::Bind(RecordBinder<ModbusElement>& b) {
    BindFields(b).Method("CheckPlatform", &ModbusElement::CheckPlatform);
}

}  // namespace kodrun::templating
