#pragma once
// What program templates see. A template runs with the Builder as data and reaches, by their names:
// the builder's fields and GetDeclaration/GetGenerateText; Data, Object, Parameters, Parameter,
// Declaration, General, Vars, Type, Variable, Attribute and the Modbus section with their fields and
// operations. Operations that change nothing visible return an empty text so templates can call them.
//
// Lists carry no methods in the template engine, so the list queries are functions (TemplateFunctions):
//   {{if CheckEmpty .InputVars $.ObjectData.Platform}}
// and outside text inside a comment goes through CommentText, so that it cannot end the comment:
//   (* Program {{CommentText .ObjectData.ProgramName}} *)
// and a ParameterSlice is a record whose parameters are its Items:
//   {{range .Parameters.PAR_IN.Items}} ... {{.Parameters.PAR_IN.GetPars 1}}
#include <string_view>

#include "stcode/builder.hpp"
#include "stcode/code_model.hpp"
#include "stcode/declaration.hpp"
#include "stcode/modbus_section.hpp"
#include "stcode/template_values.hpp"
#include "templating/binding.hpp"
#include "templating/field_binding.hpp"
#include "templating/function.hpp"

namespace kodrun::stcode {

// The functions the builder's templates may call besides the built-in ones.
templating::FuncMap TemplateFunctions();

}  // namespace kodrun::stcode

namespace kodrun::templating {

#define KODRUN_STCODE_BINDING(Record, RecordName)             \
    template <>                                               \
    struct RecordBinding<Record> {                            \
        static constexpr std::string_view kName = RecordName; \
        static void Bind(RecordBinder<Record>& b);            \
    }

KODRUN_STCODE_BINDING(stcode::Builder, "Builder");
KODRUN_STCODE_BINDING(stcode::Data, "Data");
KODRUN_STCODE_BINDING(stcode::Object, "Object");
KODRUN_STCODE_BINDING(stcode::Parameters, "Parameters");
KODRUN_STCODE_BINDING(stcode::ParameterSlice, "ParameterSlice");
KODRUN_STCODE_BINDING(stcode::Parameter, "Parameter");
KODRUN_STCODE_BINDING(stcode::Declaration, "Declaration");
KODRUN_STCODE_BINDING(stcode::General, "General");
KODRUN_STCODE_BINDING(stcode::GlobalStruct, "GlobalStruct");
KODRUN_STCODE_BINDING(stcode::Vars, "Vars");
KODRUN_STCODE_BINDING(stcode::Type, "Type");
KODRUN_STCODE_BINDING(stcode::Array, "Array");
KODRUN_STCODE_BINDING(stcode::InitialValues, "InitialValues");
KODRUN_STCODE_BINDING(stcode::Variable, "Variable");
KODRUN_STCODE_BINDING(stcode::Attribute, "Attribute");
KODRUN_STCODE_BINDING(stcode::ModbusSection, "ModbusSection");
KODRUN_STCODE_BINDING(stcode::ModbusElement, "ModbusElement");

#undef KODRUN_STCODE_BINDING

}  // namespace kodrun::templating
