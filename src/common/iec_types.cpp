/*
 * Resolves the type name of a declaration to its elementary type by looking it up in a constant
 * table. The name is upper-cased once, then compared whole with each table entry; a name that
 * matches none is tried as a string type with a declared length. That second path parses the
 * length and builds a fresh entry, since the table holds only the plain forms. Anything else
 * yields no type.
 */
#include "common/iec_types.hpp"

#include <array>
#include <charconv>
#include <limits>

#include "common/text_case.hpp"

namespace kodrun {
namespace {

constexpr uint64_t kU8 = std::numeric_limits<uint8_t>::max();
constexpr uint64_t kU16 = std::numeric_limits<uint16_t>::max();
constexpr uint64_t kU32 = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kU64 = std::numeric_limits<uint64_t>::max();

// The bounds differ in signedness because no single 64-bit type holds both LINT's minimum of -2^63
// and ULINT's maximum of 2^64-1.
constexpr IecType Integer(std::string_view name, int64_t min, uint64_t max) {
    return IecType{IecTypeKind::Integer, name, min, max, false, std::nullopt};
}

constexpr IecType Plain(IecTypeKind kind, std::string_view name, bool single = false) {
    return IecType{kind, name, 0, 0, single, std::nullopt};
}

// The size must match the number of entries: with fewer, the rest would be filled with empty
// names, and an empty type name would then match one.
constexpr std::array<IecType, 29> kTypes{{
    Plain(IecTypeKind::Bool, "BOOL"),
    Integer("SINT", std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max()),
    Integer("INT", std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()),
    Integer("DINT", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()),
    Integer("LINT", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()),
    Integer("USINT", 0, kU8),
    Integer("UINT", 0, kU16),
    Integer("UDINT", 0, kU32),
    Integer("ULINT", 0, kU64),
    Integer("BYTE", 0, kU8),
    Integer("WORD", 0, kU16),
    Integer("DWORD", 0, kU32),
    Integer("LWORD", 0, kU64),
    Plain(IecTypeKind::Real, "REAL", true),
    Plain(IecTypeKind::Real, "LREAL"),
    Plain(IecTypeKind::Duration, "TIME"),
    Plain(IecTypeKind::Duration, "LTIME"),
    Plain(IecTypeKind::Date, "DATE"),
    Plain(IecTypeKind::Date, "LDATE"),
    Plain(IecTypeKind::TimeOfDay, "TOD"),
    Plain(IecTypeKind::TimeOfDay, "TIME_OF_DAY"),
    Plain(IecTypeKind::TimeOfDay, "LTOD"),
    Plain(IecTypeKind::DateAndTime, "DT"),
    Plain(IecTypeKind::DateAndTime, "DATE_AND_TIME"),
    Plain(IecTypeKind::DateAndTime, "LDT"),
    Plain(IecTypeKind::String, "STRING"),
    Plain(IecTypeKind::WString, "WSTRING"),
    Plain(IecTypeKind::String, "CHAR"),
    Plain(IecTypeKind::WString, "WCHAR"),
}};

// "(80)" or "[80]" after a string type: the declared length.
std::optional<uint64_t> StringLength(std::string_view rest) {
    // Brackets with nothing between them hold no length; this also keeps front() and back() off an
    // empty view.
    if (rest.size() < 3) return std::nullopt;
    const char open = rest.front();
    const char close = rest.back();
    if (!((open == '(' && close == ')') || (open == '[' && close == ']'))) return std::nullopt;
    const std::string_view digits = rest.substr(1, rest.size() - 2);
    uint64_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    // The digits must fill the brackets: "80 " stops early, "-5" does not parse as unsigned, and a
    // number beyond 64 bits reports an error.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return length;
}

}  // namespace

std::optional<IecType> FindElementaryType(std::string_view type_name) {
    const std::string upper = AsciiUpper(std::string(type_name));
    for (const IecType& type : kTypes) {
        if (upper == type.name) return type;
    }
    for (const std::string_view string_type : {"WSTRING", "STRING"}) {
        if (!std::string_view(upper).starts_with(string_type)) continue;
        auto length = StringLength(std::string_view(upper).substr(string_type.size()));
        // "STRINGS" or "STRING (80)" with a space ends here.
        if (!length) return std::nullopt;
        // The name comes from a literal, as a view into upper would dangle after the return.
        IecType type = Plain(string_type == "STRING" ? IecTypeKind::String : IecTypeKind::WString,
                             string_type == "STRING" ? "STRING" : "WSTRING");
        type.length = length;
        return type;
    }
    return std::nullopt;
}

}  // namespace kodrun
