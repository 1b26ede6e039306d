#include "dms/value_text.hpp"

#include <map>

#include "common/text_form.hpp"

namespace kodrun::dms {

bool IsAddressOrLink(const Any& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() >= 2 && text[0] == '%' && (text[1] == 'I' || text[1] == 'Q' || text[1] == 'M'))
        return true;
    return !text.starts_with('\'') && text.find('#') == std::string::npos &&
           text.find(':') != std::string::npos;
}

std::string FormatAnyValue(const Any& value) {
    switch (value.type()) {
        case Any::value_t::string:
            return value.get_ref<const std::string&>();
        case Any::value_t::number_integer:
            return FormatValue(value.get<int64_t>());
        case Any::value_t::number_unsigned:
            return FormatValue(value.get<uint64_t>());
        case Any::value_t::number_float:
            return FormatFloat(value.get<double>());
        case Any::value_t::boolean:
            return FormatValue(value.get<bool>());
        case Any::value_t::array: {
            std::string out = "[";
            bool first = true;
            for (const Any& element : value) {
                if (!first) out += ' ';
                first = false;
                out += FormatAnyValue(element);
            }
            return out + "]";
        }
        case Any::value_t::object: {
            std::map<std::string, const Any*> sorted;
            for (const auto& [key, member] : value.items()) sorted.emplace(key, &member);
            std::string out = "map[";
            bool first = true;
            for (const auto& [key, member] : sorted) {
                if (!first) out += ' ';
                first = false;
                out += key + ":" + FormatAnyValue(*member);
            }
            return out + "]";
        }
        default:
            return std::string(kNilText);
    }
}

std::string AnyTypeName(const Any& value) {
    switch (value.type()) {
        case Any::value_t::string:
            return "text";
        case Any::value_t::number_integer:
        case Any::value_t::number_unsigned:
            return "integer";
        case Any::value_t::number_float:
            return "float";
        case Any::value_t::boolean:
            return "boolean";
        case Any::value_t::array:
            return "list";
        case Any::value_t::object:
            return "object";
        default:
            return "null";
    }
}

}  // namespace kodrun::dms
