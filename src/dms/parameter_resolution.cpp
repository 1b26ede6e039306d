// Resolution of parameter links: direct addresses keep their address, constants take the holding item's
// type, links to data points become the target's PLC name with the target item's type. Whatever else a
// value holds is no link: it is left out with a warning, never printed into the program.
#include <fmt/format.h>

#include "common/iec_identifier.hpp"
#include "common/printable_text.hpp"
#include "dms/direct_address.hpp"
#include "dms/dms_path.hpp"
#include "dms/object_locator.hpp"
#include "dms/parameters.hpp"

namespace kodrun::dms {
namespace {

// "Area.Pump.Out" or "Area.Pump.Values[3]": identifiers joined by dots, an index only at the end.
bool IsPLCName(std::string_view name) {
    if (name.ends_with(']')) {
        const auto open = name.rfind('[');
        if (open == std::string_view::npos) return false;
        const std::string_view index = name.substr(open + 1, name.size() - open - 2);
        if (!dms_path::IsAllDigits(index)) return false;
        name = name.substr(0, open);
    }
    for (size_t begin = 0;;) {
        const size_t dot = name.find('.', begin);
        if (!IsIecIdentifier(name.substr(begin, dot - begin))) return false;
        if (dot == std::string_view::npos) return true;
        begin = dot + 1;
    }
}

Result<void> Resolve(Parameter& parameter, const ObjectLocator& objects,
                     const catalogue::PLCLibs& catalogue) {
    if (std::string type = DirectAddressType(parameter.Value); !type.empty()) {
        parameter.ValueBaseType = std::move(type);
        return {};
    }
    const std::string shown = PrintableText(parameter.Value, kQuotedTextLength);
    if (objects.Empty()) return fail(ErrorKind::NotFound, "{} value: {} not found", parameter.Name, shown);
    if (dms_path::IsAllDigits(parameter.Value)) {
        // A constant has the type of the item it is assigned to.
        parameter.SetValueBaseType(parameter.BaseType);
        return {};
    }
    const DMSObject* target = objects.Find(parameter.Value);
    if (!target) return fail(ErrorKind::NotFound, "{} value: {} not found", parameter.Name, shown);
    auto item =
        catalogue.GetVariable(target->Version.value_or(""), target->Name, target->Path, parameter.Value);
    if (!item) {
        return fail(ErrorKind::NotFound, "{} value: {} not found", parameter.Name,
                    PrintableText(item.error().text, kQuotedTextLength));
    }
    Parameter resolved = parameter;
    if ((*item)->Type) resolved.SetValueBaseType((*item)->Type->BaseType);
    resolved.ValueToPLCName(target->PLCName, **item);
    resolved.SetValueBaseType(resolved.BaseType);
    // Text around a point's path survives the renaming; what is not a plain name is no link.
    if (!IsPLCName(resolved.Value)) {
        return fail(ErrorKind::InvalidInput, "{} value: {} does not name a data point", parameter.Name,
                    shown);
    }
    parameter = std::move(resolved);
    return {};
}

}  // namespace

std::vector<Error> ParameterSlice::SetParameterInfos(const ObjectLocator& objects,
                                                     const catalogue::PLCLibs& catalogue) {
    std::vector<Error> errors;
    for (size_t index = 0; index < Items.size();) {
        if (auto resolved = Resolve(Items[index], objects, catalogue); !resolved) {
            RemoveParameter(index);
            errors.push_back(std::move(resolved.error()));
            continue;
        }
        ++index;
    }
    return errors;
}

std::vector<Error> Parameters::SetParameterInfos(const ObjectLocator& objects,
                                                 const catalogue::PLCLibs& catalogue) {
    const std::pair<std::optional<ParameterSlice>*, const char*> lists[] = {
        {&PAR_IN, parameter_kind::kParIn},
        {&PAR_DATA, parameter_kind::kParData},
        {&PAR_OUT, parameter_kind::kParOut}};
    std::vector<Error> errors;
    for (const auto& [slice, kind] : lists) {
        if (!*slice) continue;
        for (const Error& error : (*slice)->SetParameterInfos(objects, catalogue)) {
            errors.push_back(Error::Of(error.kind, fmt::format("{}: {}", kind, error.text)));
        }
    }
    return errors;
}

}  // namespace kodrun::dms
