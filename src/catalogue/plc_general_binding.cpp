/*
 * Turns a request body into a checked PLCGeneral. After the nesting check and the parse, BindValue
 * walks the JSON tree recursively; the type of the target field selects the overload, and the path
 * grows on the way down for use in error texts. Binding stops at the first wrong value, whereas
 * the check of required fields collects every failure. Application names and the remaining request
 * rules are checked last, on a completely bound record.
 */
#include "catalogue/plc_general_binding.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "catalogue/application_names.hpp"
#include "catalogue/request_fields.hpp"
#include "common/json_depth.hpp"
#include "common/json_fields.hpp"

namespace kodrun::catalogue {

namespace {

using Json = nlohmann::ordered_json;

// Parser messages quote the input they stopped at; the error text must stay printable ASCII so that it
// can be logged and sent back as JSON whatever the body held.
std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative; as unsigned char it is 195
        // and fails the range test. A UTF-8 character of two bytes therefore becomes two question
        // marks.
        const auto byte = static_cast<unsigned char>(c);
        out += (byte >= 0x20 && byte < 0x7f) ? c : '?';
    }
    return out;
}

// "[json.exception.parse_error.101] parse error at ..." without the library's own tag.
std::string ParserMessage(const char* what) {
    std::string_view message(what);
    if (message.starts_with("[json.exception.")) {
        // The tag ends at the first "] ", and the 2 covers that bracket and space. A message
        // without such an end is kept whole.
        const auto end = message.find("] ");
        if (end != std::string_view::npos) message.remove_prefix(end + 2);
    }
    return PrintableText(message);
}

std::string KindName(const Json& value) {
    if (value.is_string()) return "text";
    if (value.is_boolean()) return "boolean";
    // Floats have to be tested before is_number, which is true for them as well.
    if (value.is_number_float()) return "floating-point number";
    if (value.is_number()) return "integer";
    if (value.is_array()) return "list";
    if (value.is_object()) return "object";
    return "null";
}

tl::unexpected<Error> WrongKind(const std::string& path, const char* expected, const Json& value) {
    return fail(ErrorKind::InvalidInput, "wrong kind of value for field '{}': expected {}, got {}", path,
                expected, KindName(value));
}

// A null value leaves every field as it is, as an absent key does.
Result<void> BindText(const Json& value, const std::string& path, std::string& out) {
    if (value.is_null()) return {};
    if (!value.is_string()) return WrongKind(path, "text", value);
    out = value.get<std::string>();
    return {};
}

Result<void> BindInteger(const Json& value, const std::string& path, int& out) {
    if (value.is_null()) return {};
    // The unsigned test has to come first because is_number_integer also holds for unsigned
    // values. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range check
    // below.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return fail(ErrorKind::InvalidInput, "value {} of field '{}' is out of range", number, path);
        }
        out = static_cast<int>(number);
        return {};
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            return fail(ErrorKind::InvalidInput, "value {} of field '{}' is out of range", number, path);
        }
        out = static_cast<int>(number);
        return {};
    }
    // A float ends here even when its value is whole, such as 502.0. So does an integer too large
    // for 64 bits, which the parser stores as a float.
    return WrongKind(path, "integer", value);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, independent of the locale; other bytes, such as those of an
        // umlaut, must match exactly.
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

Result<void> BindValue(const Json& value, const std::string& path, bool& out) {
    if (value.is_null()) return {};
    if (!value.is_boolean()) return WrongKind(path, "true or false", value);
    out = value.get<bool>();
    return {};
}

Result<void> BindValue(const Json& value, const std::string& path, std::string& out) {
    return BindText(value, path, out);
}

Result<void> BindValue(const Json& value, const std::string& path, int& out) {
    return BindInteger(value, path, out);
}

// Declared ahead because lists can hold records and records can hold lists, so each overload needs
// the other to be visible.
template <fields::Record Record>
Result<void> BindValue(const Json& value, const std::string& path, Record& out);

template <typename T>
Result<void> BindValue(const Json& value, const std::string& path, std::vector<T>& out) {
    if (value.is_null()) return {};
    if (!value.is_array()) return WrongKind(path, "list", value);
    // Elements are gathered aside and replace the field only when all have bound, so a list given
    // again replaces the earlier one instead of extending it.
    std::vector<T> list;
    for (size_t i = 0; i < value.size(); ++i) {
        // A null element still adds an entry, which keeps these default values.
        T element{};
        if (auto bound = BindValue(value[i], fmt::format("{}[{}]", path, i), element); !bound) return bound;
        list.push_back(std::move(element));
    }
    out = std::move(list);
    return {};
}

// The field of the key, exactly or else without regard to letter case; false when none has it.
template <typename Record>
bool BindKey(const std::string& key, const Json& value, const std::string& path, Record& out,
             Result<void>& bound) {
    // The exact pass covers all fields before letter case is ignored; in a single pass, an earlier
    // field differing only in case could take a key that belongs exactly to a later one.
    for (const bool exact : {true, false}) {
        bool matched = false;
        fields::VisitFields<Record>([&](const auto& field) {
            // After a match the remaining visits do nothing, so one key sets at most one field.
            // Fields that are not InFiles cannot be set by a request.
            if (matched || !field.InFiles()) return;
            if (exact ? key != field.JsonKey() : !EqualIgnoringCase(key, field.JsonKey())) return;
            matched = true;
            bound = BindValue(value, path + "." + field.Name(), out.*(field.member));
        });
        if (matched) return true;
    }
    return false;
}

// Fields are set in place, so keys that the object does not name keep the values they had.
template <fields::Record Record>
Result<void> BindValue(const Json& value, const std::string& path, Record& out) {
    if (value.is_null()) return {};
    if (!value.is_object()) return WrongKind(path, "object", value);
    for (auto entry = value.begin(); entry != value.end(); ++entry) {
        Result<void> bound;
        // False from BindKey means that no field has this key, and the entry is passed over.
        if (BindKey(entry.key(), entry.value(), path, out, bound) && !bound) return bound;
    }
    return {};
}

// The form clients of the request validation already know, one line per failing field.
std::string RequiredFieldError(const std::string& name) {
    return fmt::format("Key: 'PLCGeneral.{0}' Error:Field validation for '{0}' failed on the 'required' tag",
                       name);
}

Result<void> CheckRequired(const PLCGeneral& general) {
    std::vector<std::string> failing;
    // The bound values are judged, not the keys of the body, so an absent key and one that repeats
    // the field's default are treated alike.
    fields::VisitFields<PLCGeneral>([&](const auto& field) {
        const auto& value = general.*(field.member);
        // Only texts, numbers and lists can be required.
        if constexpr (requires { json_fields::IsEmpty(value); }) {
            if (field.required && json_fields::IsEmpty(value))
                failing.push_back(RequiredFieldError(field.Name()));
        }
    });
    if (failing.empty()) return {};
    return fail(ErrorKind::InvalidInput, "{}", fmt::join(failing, "\n"));
}

}  // namespace

Result<PLCGeneral> BindPLCGeneral(std::string_view body) {
    // Works on the raw text, so a body refused here never reaches the parser.
    if (auto shallow = CheckJsonNesting(body, "request body"); !shallow) return fail(shallow.error());
    Json parsed;
    try {
        parsed = Json::parse(body);
    } catch (const std::exception& e) {
        return fail(ErrorKind::InvalidInput, "request body is not valid JSON: {}", ParserMessage(e.what()));
    }
    // BindValue takes null as nothing to bind; without this check a body of null would be reported
    // as missing fields instead of as the wrong kind.
    if (!parsed.is_object())
        return fail(ErrorKind::InvalidInput, "request body must be a JSON object, got {}", KindName(parsed));

    PLCGeneral general;
    if (auto bound = BindValue(parsed, "PLCGeneral", general); !bound) {
        return fail(bound.error());
    }
    if (auto checked = CheckRequired(general); !checked) return fail(checked.error());
    if (auto checked = CheckApplicationNames(general.Applications); !checked) return fail(checked.error());
    if (auto checked = CheckRequestFields(general); !checked) return fail(checked.error());
    return general;
}

}  // namespace kodrun::catalogue
