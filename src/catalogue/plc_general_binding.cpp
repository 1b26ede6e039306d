#include "catalogue/plc_general_binding.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "catalogue/application_names.hpp"

namespace kodrun::catalogue {

namespace {

using Json = nlohmann::ordered_json;

// The parser itself does not recurse, but a request never needs more than a few levels, and a value
// nested thousands deep is not worth walking anywhere else either.
constexpr int kMaxNesting = 64;

bool NestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Parser messages quote the input they stopped at; the error text must stay printable ASCII so that it
// can be logged and sent back as JSON whatever the body held.
std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += (byte >= 0x20 && byte < 0x7f) ? c : '?';
    }
    return out;
}

// "[json.exception.parse_error.101] parse error at ..." without the library's own tag.
std::string ParserMessage(const char* what) {
    std::string_view message(what);
    if (message.starts_with("[json.exception.")) {
        const auto end = message.find("] ");
        if (end != std::string_view::npos) message.remove_prefix(end + 2);
    }
    return PrintableText(message);
}

std::string KindName(const Json& value) {
    if (value.is_string()) return "text";
    if (value.is_boolean()) return "boolean";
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
    return WrongKind(path, "integer", value);
}

template <typename Record>
struct Field {
    const char* key;   // the JSON key
    const char* name;  // the record's field name, as errors show it
    std::function<Result<void>(const Json& value, const std::string& path, Record& out)> bind;
};

template <typename Record>
using FieldTable = std::vector<Field<Record>>;

template <typename Record>
Field<Record> TextField(const char* key, const char* name, std::string Record::*member) {
    return {key, name, [member](const Json& value, const std::string& path, Record& out) {
                return BindText(value, path, out.*member);
            }};
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

template <typename Record>
const Field<Record>* MatchField(const FieldTable<Record>& fields, std::string_view key) {
    for (const auto& field : fields) {
        if (key == field.key) return &field;
    }
    for (const auto& field : fields) {
        if (EqualIgnoringCase(key, field.key)) return &field;
    }
    return nullptr;
}

template <typename Record>
Result<void> BindRecord(const Json& value, const std::string& path, const FieldTable<Record>& fields,
                        Record& out) {
    if (value.is_null()) return {};
    if (!value.is_object()) return WrongKind(path, "object", value);
    for (auto entry = value.begin(); entry != value.end(); ++entry) {
        const Field<Record>* field = MatchField(fields, entry.key());
        if (!field) continue;
        if (auto bound = field->bind(entry.value(), path + "." + field->name, out); !bound) return bound;
    }
    return {};
}

const FieldTable<Application>& ApplicationFields() {
    static const FieldTable<Application> fields{
        TextField("name", "Name", &Application::Name),
        TextField("delimiter", "Delimiter", &Application::Delimiter),
    };
    return fields;
}

const FieldTable<SourceSystem>& SourceSystemFields() {
    static const FieldTable<SourceSystem> fields{
        TextField("apiType", "ApiType", &SourceSystem::ApiType),
        TextField("endpoint", "Endpoint", &SourceSystem::Endpoint),
    };
    return fields;
}

Result<void> BindApplications(const Json& value, const std::string& path, std::vector<Application>& out) {
    if (value.is_null()) return {};
    if (!value.is_array()) return WrongKind(path, "list", value);
    std::vector<Application> applications;
    for (size_t i = 0; i < value.size(); ++i) {
        Application application;
        auto bound = BindRecord(value[i], fmt::format("{}[{}]", path, i), ApplicationFields(), application);
        if (!bound) return bound;
        applications.push_back(std::move(application));
    }
    out = std::move(applications);
    return {};
}

const FieldTable<PLCGeneral>& PLCGeneralFields() {
    static const FieldTable<PLCGeneral> fields{
        TextField("platform", "Platform", &PLCGeneral::Platform),
        TextField("name", "Name", &PLCGeneral::Name),
        {"applications", "Applications",
         [](const Json& value, const std::string& path, PLCGeneral& out) {
             return BindApplications(value, path, out.Applications);
         }},
        TextField("Description", "Description", &PLCGeneral::Description),
        TextField("ip", "IP", &PLCGeneral::IP),
        TextField("subnet", "Subnet", &PLCGeneral::Subnet),
        TextField("gateway", "Gateway", &PLCGeneral::Gateway),
        {"port", "Port",
         [](const Json& value, const std::string& path, PLCGeneral& out) {
             return BindInteger(value, path, out.Port);
         }},
        TextField("plcType", "PLCType", &PLCGeneral::PLCType),
        TextField("protocol", "Protocol", &PLCGeneral::Protocol),
        TextField("libraryName", "LibraryName", &PLCGeneral::LibraryName),
        TextField("libraryVendor", "LibraryVendor", &PLCGeneral::LibraryVendor),
        TextField("libraryVersion", "LibraryVersion", &PLCGeneral::LibraryVersion),
        {"source", "Source",
         [](const Json& value, const std::string& path, PLCGeneral& out) {
             return BindRecord(value, path, SourceSystemFields(), out.Source);
         }},
    };
    return fields;
}

// The form clients of the request validation already know, one line per failing field.
std::string RequiredFieldError(const std::string& name) {
    return fmt::format("Key: 'PLCGeneral.{0}' Error:Field validation for '{0}' failed on the 'required' tag",
                       name);
}

Result<void> CheckRequired(const PLCGeneral& general) {
    std::vector<std::string> failing;
    const auto require = [&](bool present, const char* name) {
        if (!present) failing.push_back(RequiredFieldError(name));
    };
    require(!general.Platform.empty(), "Platform");
    require(!general.Name.empty(), "Name");
    require(!general.IP.empty(), "IP");
    require(!general.Subnet.empty(), "Subnet");
    require(!general.Gateway.empty(), "Gateway");
    require(general.Port != 0, "Port");
    require(!general.PLCType.empty(), "PLCType");
    require(!general.Protocol.empty(), "Protocol");
    require(!general.LibraryVersion.empty(), "LibraryVersion");
    if (failing.empty()) return {};
    return fail(ErrorKind::InvalidInput, "{}", fmt::join(failing, "\n"));
}

}  // namespace

Result<PLCGeneral> BindPLCGeneral(std::string_view body) {
    if (NestsDeeperThan(body, kMaxNesting)) {
        return fail(ErrorKind::InvalidInput, "request body nests deeper than {} levels", kMaxNesting);
    }
    Json parsed;
    try {
        parsed = Json::parse(body);
    } catch (const std::exception& e) {
        return fail(ErrorKind::InvalidInput, "request body is not valid JSON: {}", ParserMessage(e.what()));
    }
    if (!parsed.is_object())
        return fail(ErrorKind::InvalidInput, "request body must be a JSON object, got {}", KindName(parsed));

    PLCGeneral general;
    if (auto bound = BindRecord(parsed, "PLCGeneral", PLCGeneralFields(), general); !bound) {
        return fail(bound.error());
    }
    if (auto checked = CheckRequired(general); !checked) return fail(checked.error());
    if (auto checked = CheckApplicationNames(general.Applications); !checked) return fail(checked.error());
    return general;
}

}  // namespace kodrun::catalogue
