#pragma once
// Parameter links as the program templates take them: the input and output lists of an object, and the
// conversions that turn a link into a typed Structured Text expression.
//
// The lists convert the stored parameters themselves (the templates read the converted texts from the
// object afterwards too), each parameter once: taking a list again gives the same texts.
#include <optional>
#include <string>
#include <vector>

#include "stcode/code_model.hpp"

namespace kodrun::stcode {

// True for ParData "Input" with kind PAR_IN and "Output" with kind PAR_OUT.
bool ValidateParData(const Parameter& parameter, ParameterKind kind);

// Instance names first ("fb_..."), then, when the value's type differs from the holding item's, the
// input or output conversion by ParData.
void TypeConversion(Parameter& parameter);
// The value converted to the holding item's type.
void InputConversion(Parameter& parameter);
// The holding item's variable converted to the link target's type.
void OutputConversion(Parameter& parameter);

// The parameters valid for the kind, converted in place unless converted before; copies of them in list
// order.
std::vector<Parameter> GetPars(ParameterSlice& list, ParameterKind kind);
// PAR_IN then PAR_DATA, as inputs.
std::vector<Parameter> GetInputPars(Parameters& parameters);
// PAR_DATA then PAR_OUT, as outputs.
std::vector<Parameter> GetOutputPars(Parameters& parameters);
// A copy of the temporary of the object's item: stored under the item's PLC name (prefix + ":" + name
// with the first and last ":" turned into "." and the others into "_"), or under prefix + ":" + name;
// none otherwise.
std::optional<Parameter> CheckIfTempIsParData(const Parameters& parameters, const std::string& prefix,
                                              const std::string& name);

}  // namespace kodrun::stcode
