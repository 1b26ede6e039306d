/*
 * Selects the parameters of an object that are inputs or outputs and rewrites their texts into
 * typed expressions. GetInputPars and GetOutputPars gather from two lists each through GetPars,
 * which filters by direction and has TypeConversion rewrite a stored parameter the first time it
 * is taken. An input has its Value wrapped, an output its Name. The Converted flag in the stored
 * parameter keeps a second call from wrapping a text twice.
 */
#include "stcode/parameter_lists.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "common/text_case.hpp"
#include "dms/dms_path.hpp"
#include "stcode/text_functions.hpp"

namespace kodrun::stcode {
namespace {

constexpr std::string_view kInput = "Input";
constexpr std::string_view kOutput = "Output";

// "Area.Boiler.Cmd" → "fb_Area_Boiler.Cmd".
std::string InstanceName(const std::string& name) {
    // Only the first dot is replaced; later ones stay as member access, and a name without a dot
    // just gets the prefix.
    std::string instance = "fb_" + name;
    const auto dot = instance.find('.');
    if (dot != std::string::npos) instance[dot] = '_';
    return instance;
}

bool IsEnumeration(std::string_view type) {
    return type.size() >= 2 && EqualsIgnoringCase(type.substr(0, 2), "e_");
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A BYTE, WORD or DWORD widened to a number is read as the signed value of the same width first.
struct Widening {
    std::string_view wide;
    std::string_view narrow;
    std::string_view via;
};
// Without the step between, a BYTE of 16#FF would reach a DINT as 255; TO_DINT(TO_SINT(x)) gives
// -1.
constexpr std::array<Widening, 5> kWidenings{{
    {"dint", "byte", "SINT"},
    {"dint", "word", "INT"},
    {"real", "byte", "SINT"},
    {"real", "word", "INT"},
    {"real", "dword", "DINT"},
}};

const Widening* FindWidening(std::string_view wide, std::string_view narrow) {
    for (const Widening& widening : kWidenings) {
        // The comparison is exact, so a type has to arrive in lower case to match; AsciiUpper is
        // applied only when the expression is written.
        if (widening.wide == wide && widening.narrow == narrow) return &widening;
    }
    return nullptr;
}

bool IsIntegerType(std::string_view type) {
    for (std::string_view integer : {"int", "sint", "uint", "dint", "lint", "udint", "ulint", "usint"}) {
        if (type == integer) return true;
    }
    return false;
}

// Without a type there is nothing to convert to: "TO_(...)" is no function, the text stays as it is.
std::string Converted(std::string_view type, std::string_view text) {
    if (type.empty()) return std::string(text);
    return fmt::format("TO_{}({})", AsciiUpper(std::string(type)), text);
}

// A list that is not set adds nothing. The moved elements are GetPars' own copies, so the stored
// parameters keep their texts.
void AppendPars(std::optional<ParameterSlice>& list, ParameterKind kind, std::vector<Parameter>& out) {
    if (!list) return;
    for (Parameter& parameter : GetPars(*list, kind)) out.push_back(std::move(parameter));
}

}  // namespace

// PAR_DATA may mix both directions, and this test splits it: an entry passes for one kind at most,
// so it is never both input and output.
bool ValidateParData(const Parameter& parameter, ParameterKind kind) {
    return (parameter.ParData == kInput && kind == ParameterKind::PAR_IN) ||
           (parameter.ParData == kOutput && kind == ParameterKind::PAR_OUT);
}

void TypeConversion(Parameter& parameter) {
    // The names are rewritten before the types are compared, so an instance gets its prefix even
    // when no conversion follows, and a conversion wraps the finished name. Running this twice
    // would add "fb_" twice.
    if (parameter.OnInstance) parameter.Name = InstanceName(parameter.Name);
    if (parameter.IsInstance) parameter.Value = InstanceName(parameter.Value);
    if (parameter.ValueBaseType == parameter.BaseType) return;
    if (parameter.ParData == kInput) {
        InputConversion(parameter);
    } else if (parameter.ParData == kOutput) {
        OutputConversion(parameter);
    }
}

void InputConversion(Parameter& parameter) {
    const std::string& type = parameter.BaseType;
    if (IsEnumeration(type)) return;
    // Widening is tried before the general case, which would otherwise convert in a single step
    // and lose the sign.
    if (const Widening* widening = FindWidening(type, parameter.ValueBaseType)) {
        parameter.Value = fmt::format("TO_{}(TO_{}({}))", AsciiUpper(type), widening->via, parameter.Value);
        return;
    }
    if (Contains(type, "string")) {
        // A quote in the value marks a string literal, which needs no conversion.
        if (!Contains(parameter.Value, "'")) parameter.Value = fmt::format("TO_STRING({})", parameter.Value);
        return;
    }
    // Constants the target type reads as they stand.
    if (IsNumber(parameter.Value) &&
        (IsIntegerType(type) || (type == "real" && Contains(parameter.Value, ".")))) {
        return;
    }
    parameter.Value = Converted(type, parameter.Value);
}

// The direction is the reverse of InputConversion: BaseType is the source and ValueBaseType the
// target. A "word" item linked to a "dint" turns the Name fb_A.Out into TO_DINT(TO_INT(fb_A.Out)).
void OutputConversion(Parameter& parameter) {
    const std::string& target = parameter.ValueBaseType;
    if (const Widening* widening = FindWidening(target, parameter.BaseType)) {
        parameter.Name = fmt::format("TO_{}(TO_{}({}))", AsciiUpper(target), widening->via, parameter.Name);
        return;
    }
    if (Contains(parameter.BaseType, "string")) {
        if (!Contains(parameter.Value, "'")) parameter.Name = fmt::format("TO_STRING({})", parameter.Name);
        return;
    }
    if (IsEnumeration(parameter.BaseType)) return;
    parameter.Name = Converted(target, parameter.Name);
}

std::vector<Parameter> GetPars(ParameterSlice& list, ParameterKind kind) {
    std::vector<Parameter> valid;
    for (Parameter& parameter : list.Items) {
        if (!ValidateParData(parameter, kind)) continue;
        // The list is changed in place and the flag is set there before the copy is made, so the
        // stored parameter and the returned one carry the same text.
        if (!parameter.Converted) {
            TypeConversion(parameter);
            parameter.Converted = true;
        }
        valid.push_back(parameter);
    }
    return valid;
}

std::vector<Parameter> GetInputPars(Parameters& parameters) {
    std::vector<Parameter> inputs;
    // Parameters from PAR_IN also have to carry ParData "Input"; being in that list is not enough.
    AppendPars(parameters.PAR_IN, ParameterKind::PAR_IN, inputs);
    AppendPars(parameters.PAR_DATA, ParameterKind::PAR_IN, inputs);
    return inputs;
}

std::vector<Parameter> GetOutputPars(Parameters& parameters) {
    std::vector<Parameter> outputs;
    AppendPars(parameters.PAR_DATA, ParameterKind::PAR_OUT, outputs);
    AppendPars(parameters.PAR_OUT, ParameterKind::PAR_OUT, outputs);
    return outputs;
}

std::optional<Parameter> CheckIfTempIsParData(const Parameters& parameters, const std::string& prefix,
                                              const std::string& name) {
    if (!parameters.PAR_TEMP) return std::nullopt;
    const std::string path = prefix + ":" + name;
    // The object model keys a temporary by the PLC name of its item ("Area.Sub_Boiler.tRun"); a key
    // in path form is taken as well.
    for (const std::string& key : {dms::dms_path::DotFirstAndLastColon(path), path}) {
        // The PLC name is tried first and wins when both keys exist: prefix "Area:Sub:Boiler" and
        // name "tRun" look for "Area.Sub_Boiler.tRun", then "Area:Sub:Boiler:tRun". The temporary
        // is returned as stored, without conversion.
        const auto found = parameters.PAR_TEMP->find(key);
        if (found != parameters.PAR_TEMP->end()) return found->second;
    }
    return std::nullopt;
}

}  // namespace kodrun::stcode
