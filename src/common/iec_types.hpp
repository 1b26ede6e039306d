#pragma once
// The elementary data types of IEC 61131-3 as declarations name them: what kind of literal each takes
// and, for the integer types, the range of values.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kodrun {

enum class IecTypeKind { Bool, Integer, Real, Duration, Date, TimeOfDay, DateAndTime, String, WString };

struct IecType {
    IecTypeKind kind;
    // The canonical upper-case name ("UINT", "STRING" also for "string(80)").
    std::string_view name;
    // Integers only.
    int64_t min = 0;
    uint64_t max = 0;
    // REAL rather than LREAL.
    bool single_precision = false;
    // The declared length of a STRING(n) or WSTRING(n); none for a plain STRING.
    std::optional<uint64_t> length;
};

// The elementary type a declaration names, in any letter case: "INT", "lreal", "STRING(80)",
// "WSTRING[20]"; none for everything else (structures, enumerations, ANY types, arrays, pointers).
std::optional<IecType> FindElementaryType(std::string_view type_name);

inline bool IsElementaryType(std::string_view type_name) {
    return FindElementaryType(type_name).has_value();
}

}  // namespace kodrun
