/*
 * Turns DMS answers that describe parameter links into Parameter records and later hands them to
 * the code model. Parameters::AddParameter picks a list by the answer's tag, and
 * ParameterSlice::AddParameter builds the record and appends it, so answer order is kept within a
 * list. ValueToPLCName rewrites a stored link path in place, and GetParameters then passes the
 * records to an STObject without changing them.
 */
#include "dms/parameters.hpp"

#include <algorithm>
#include <cctype>

#include "common/text_case.hpp"
#include "dms/dms_path.hpp"
#include "dms/st_object.hpp"

namespace kodrun::dms {
namespace {

// The list is created before the caller converts a value, so a list that exists can still be
// empty.
ParameterSlice& Slice(std::optional<ParameterSlice>& slice) {
    if (!slice) slice.emplace();
    return *slice;
}

}  // namespace

void Parameter::SetValueBaseType(const std::string& type) {
    if (ValueBaseType.empty() && !type.empty()) ValueBaseType = AsciiLower(type);
}

void Parameter::ValueToPLCName(const std::string& application, const catalogue::PLCLibItem& target) {
    std::string name = Value;
    if (dms_path::FirstElement(name).substr(0, application.size()) == application) {
        name = std::string(dms_path::WithoutFirstElement(name));
    }
    if (target.Type && target.Type->Array) {
        // "Area:Pump:Values:Values[3]" → "Area:Pump:Values[3]".
        const auto found = name.find(target.Name + ":");
        if (found != std::string::npos) name.erase(found, target.Name.size() + 1);
    } else {
        name = dms_path::ReplaceAll(std::move(name), dms_path::VariableToPathPart(target.Name), target.Name);
    }
    // This comes last because both branches above search for colons. With target Cmd_On,
    // "Area:Pump:Cmd:On" is first "Area:Pump:Cmd_On" and only here "Area.Pump.Cmd_On".
    Value = dms_path::DotFirstAndLastColon(std::move(name));
}

Result<void> ParameterSlice::AddParameter(const DMSData& answer, const std::string& comment) {
    // Converted first, so that a failure returns before Items is touched.
    auto text = answer.GetValueAsString();
    if (!text) return fail(text.error());
    Parameter parameter;
    parameter.Name = answer.ParameterPathToPLCName();
    parameter.Comment = comment;
    parameter.BaseType = answer.TagBaseType();
    parameter.ParData = answer.GetVariableTypeTag().value_or("");
    parameter.IsInstance = answer.TagIsInstance();
    parameter.OnInstance = answer.TagOnInstance();
    parameter.Value = std::move(*text);
    Append(std::move(parameter));
    return {};
}

void ParameterSlice::Append(Parameter parameter) {
    Items.push_back(std::move(parameter));
}

void ParameterSlice::RemoveParameter(size_t index) {
    // An index past the end is ignored. Later items move down by one, so a loop that removes by
    // index must look at the same index again.
    if (index < Items.size()) Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(index));
}

Result<void> Parameters::AddParameter(const DMSData& answer, const std::string& comment) {
    const std::string kind = answer.GetParameterTag().value_or("");
    // Kind PAR_IN with comment Pump gives 'PAR_IN' from 'Pump', and without a comment just
    // 'PAR_IN'.
    const std::string text = comment.empty() ? "'" + kind + "'" : "'" + kind + "' from '" + comment + "'";
    // A parameter whose value has no text form is left out; that is no failure of the filing.
    if (kind == parameter_kind::kParIn) {
        (void)Slice(PAR_IN).AddParameter(answer, text);
        return {};
    }
    if (kind == parameter_kind::kParData) {
        const std::string variable_kind = answer.GetVariableTypeTag().value_or("");
        if (variable_kind == "InOut" && answer.ValueContains({"%Q"})) {
            // An in/out item wired to an output address is an output.
            DMSData as_output = answer;
            // Changed in a copy, as the caller's answer is const.
            as_output.Tag->VariableType = "Output";
            (void)Slice(PAR_DATA).AddParameter(as_output, text);
            return {};
        }
        if (variable_kind == "Output" && answer.ValueIsNumber()) return {};
        (void)Slice(PAR_DATA).AddParameter(answer, text);
        return {};
    }
    // A number fails this test and falls through to the error below.
    if (kind == parameter_kind::kParOut && !answer.ValueIsNumber()) {
        (void)Slice(PAR_OUT).AddParameter(answer, text);
        return {};
    }
    return fail(ErrorKind::NotFound, "parameter tag not found in object path '{}'", answer.GetPath());
}

void Parameters::GetParameters(STObject& object) const {
    const std::pair<const std::optional<ParameterSlice>*, ParameterKind> lists[] = {
        {&PAR_IN, ParameterKind::PAR_IN},
        {&PAR_DATA, ParameterKind::PAR_DATA},
        {&PAR_OUT, ParameterKind::PAR_OUT}};
    for (const auto& [slice, kind] : lists) {
        if (!*slice) continue;
        for (const Parameter& parameter : (*slice)->Items) {
            // A "Temp" variable kind outranks the list the parameter was filed in.
            object.AddParameters(parameter.ParData == "Temp" ? ParameterKind::PAR_TEMP : kind, parameter);
        }
    }
}

}  // namespace kodrun::dms
