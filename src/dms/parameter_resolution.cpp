// Resolution of parameter links: direct addresses keep their address, constants take the holding item's
// type, links to data points become the target's PLC name with the target item's type.
#include <fmt/format.h>

#include "dms/dms_path.hpp"
#include "dms/object_locator.hpp"
#include "dms/parameters.hpp"

namespace kodrun::dms {
namespace {

// The value type of a direct address of the IEC standard, empty for anything else.
std::string DirectAddressType(const std::string& value) {
    struct AddressRule {
        const char* prefixes[3];
        const char* type;
    };
    static const AddressRule rules[] = {{{"%IX", "%QX", "%MX"}, "bool"},
                                        {{"%IB", "%QB", "%MB"}, "byte"},
                                        {{"%IW", "%QW", "%MW"}, "word"},
                                        {{"%ID", "%QD", "%MD"}, "dword"}};
    for (const AddressRule& rule : rules) {
        for (const char* prefix : rule.prefixes) {
            if (value.find(prefix) != std::string::npos) return rule.type;
        }
    }
    return {};
}

Result<void> Resolve(Parameter& parameter, const ObjectLocator& objects,
                     const catalogue::PLCLibs& catalogue) {
    if (std::string type = DirectAddressType(parameter.Value); !type.empty()) {
        parameter.ValueBaseType = std::move(type);
        return {};
    }
    const std::string not_found = fmt::format("{} value: {} not found", parameter.Name, parameter.Value);
    if (objects.Empty()) return fail(ErrorKind::InvalidInput, "{}", not_found);
    if (dms_path::IsAllDigits(parameter.Value)) {
        // A constant has the type of the item it is assigned to.
        parameter.SetValueBaseType(parameter.BaseType);
        return {};
    }
    const DMSObject* target = objects.Find(parameter.Value);
    if (!target) return fail(ErrorKind::InvalidInput, "{}", not_found);
    auto item =
        catalogue.GetVariable(target->Version.value_or(""), target->Name, target->Path, parameter.Value);
    if (!item) return fail(ErrorKind::NotFound, "{} value: {} not found", parameter.Name, item.error().text);
    if ((*item)->Type) parameter.SetValueBaseType((*item)->Type->BaseType);
    parameter.ValueToPLCName(target->PLCName, **item);
    parameter.SetValueBaseType(parameter.BaseType);
    return {};
}

}  // namespace

Result<void> ParameterSlice::SetParameterInfos(const ObjectLocator& objects,
                                               const catalogue::PLCLibs& catalogue) {
    for (size_t index = 0; index < Items.size(); ++index) {
        auto resolved = Resolve(Items[index], objects, catalogue);
        if (!resolved) {
            RemoveParameter(index);
            return resolved;
        }
    }
    return {};
}

Result<void> Parameters::SetParameterInfos(const ObjectLocator& objects,
                                           const catalogue::PLCLibs& catalogue) {
    const std::pair<std::optional<ParameterSlice>*, const char*> lists[] = {
        {&PAR_IN, parameter_kind::kParIn},
        {&PAR_DATA, parameter_kind::kParData},
        {&PAR_OUT, parameter_kind::kParOut}};
    for (const auto& [slice, kind] : lists) {
        if (!*slice) continue;
        if (auto resolved = (*slice)->SetParameterInfos(objects, catalogue); !resolved) {
            return fail(ErrorKind::InvalidInput, "{}: {}", kind, resolved.error().text);
        }
    }
    return {};
}

}  // namespace kodrun::dms
