/*
 * Puts each parameter of a plant object into the container of its kind: temporaries are keyed by
 * name, the other three kinds are appended to their slices.
 */
#include "dms/st_object.hpp"

namespace kodrun::dms {
namespace {

void AppendTo(std::optional<ParameterSlice>& slice, Parameter parameter) {
    if (!slice) slice.emplace();
    slice->Append(std::move(parameter));
}

}  // namespace

void STObject::AddParameters(ParameterKind kind, Parameter parameter) {
    // Checked before Parameters is created, so an ignored kind leaves an object without parameters
    // as it was. The bounds are the lowest and highest enumerator, 1 and 4.
    if (kind < ParameterKind::PAR_IN || kind > ParameterKind::PAR_TEMP) return;
    if (!Parameters) Parameters.emplace();
    switch (kind) {
        case ParameterKind::PAR_IN:
            AppendTo(Parameters->PAR_IN, std::move(parameter));
            break;
        case ParameterKind::PAR_DATA:
            AppendTo(Parameters->PAR_DATA, std::move(parameter));
            break;
        case ParameterKind::PAR_OUT:
            AppendTo(Parameters->PAR_OUT, std::move(parameter));
            break;
        case ParameterKind::PAR_TEMP: {
            if (!Parameters->PAR_TEMP) Parameters->PAR_TEMP.emplace();
            std::string name = parameter.Name;
            (*Parameters->PAR_TEMP)[name] = std::move(parameter);
            break;
        }
    }
}

}  // namespace kodrun::dms
