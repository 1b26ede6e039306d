#include "common/iec_identifier.hpp"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "common/printable_text.hpp"
#include "common/text_case.hpp"

namespace kodrun {
namespace {

// Keywords of IEC 61131-3 (third edition) and those CODESYS adds, operators that are words included.
// clang-format off
constexpr std::string_view kKeywords[] = {
    "ABS", "ABSTRACT", "ACOS", "ACTION", "ADD", "ADR", "ADRINST", "AND", "AND_THEN", "ANY", "ANY_BIT",
    "ANY_CHAR", "ANY_CHARS", "ANY_DATE", "ANY_DERIVED", "ANY_DURATION", "ANY_ELEMENTARY", "ANY_INT",
    "ANY_MAGNITUDE", "ANY_NUM", "ANY_REAL", "ANY_SIGNED", "ANY_STRING", "ANY_UNSIGNED", "ARRAY", "ASIN",
    "AT", "ATAN", "BIT", "BITADR", "BOOL", "BY", "BYTE", "CAL", "CALC", "CALCN", "CASE", "CHAR",
    "CLASS", "CONFIGURATION", "CONSTANT", "CONTINUE", "COS", "DATE", "DATE_AND_TIME", "DINT", "DIV",
    "DO", "DT", "DWORD", "ELSE", "ELSIF", "END_ACTION", "END_CASE", "END_CLASS", "END_CONFIGURATION",
    "END_FOR", "END_FUNCTION", "END_FUNCTION_BLOCK", "END_IF", "END_INTERFACE", "END_METHOD",
    "END_NAMESPACE", "END_PROGRAM", "END_PROPERTY", "END_REPEAT", "END_RESOURCE", "END_STEP",
    "END_STRUCT", "END_TRANSITION", "END_TYPE", "END_UNION", "END_VAR", "END_WHILE", "EQ", "EXIT",
    "EXP", "EXPT", "EXTENDS", "FALSE", "FINAL", "FOR", "FROM", "FUNCTION", "FUNCTION_BLOCK", "F_EDGE",
    "GE", "GT", "IF", "IMPLEMENTS", "INDEXOF", "INI", "INITIAL_STEP", "INT", "INTERFACE", "INTERNAL",
    "INTERVAL", "JMP", "JMPC", "JMPCN", "LD", "LDATE", "LDATE_AND_TIME", "LDN", "LDT", "LE", "LIMIT",
    "LINT", "LN", "LOG", "LREAL", "LT", "LTIME", "LTIME_OF_DAY", "LTOD", "LWORD", "MAX", "METHOD",
    "MIN", "MOD", "MOVE", "MUL", "MUX", "NAMESPACE", "NE", "NON_RETAIN", "NOT", "NULL", "OF", "ON",
    "OR", "OR_ELSE", "OVERLAP", "OVERRIDE", "PARAMS", "PERSISTENT", "POINTER", "PRIORITY", "PRIVATE",
    "PROGRAM", "PROPERTY", "PROTECTED", "PUBLIC", "READ_ONLY", "READ_WRITE", "REAL", "REF", "REFERENCE",
    "REF_TO", "REPEAT", "RESOURCE", "RET", "RETAIN", "RETC", "RETCN", "RETURN", "ROL", "ROR", "R_EDGE",
    "SEL", "SHL", "SHR", "SIN", "SINGLE", "SINT", "SIZEOF", "SQRT", "STEP", "STRING", "STRUCT", "SUB",
    "SUPER", "TAN", "TASK", "THEN", "THIS", "TIME", "TIME_OF_DAY", "TO", "TOD", "TRANSITION", "TRUE",
    "TRUNC", "TYPE", "UDINT", "UINT", "ULINT", "UNION", "UNTIL", "USING", "USINT", "UXINT", "VAR",
    "VAR_ACCESS", "VAR_CONFIG", "VAR_EXTERNAL", "VAR_GLOBAL", "VAR_INPUT", "VAR_INST", "VAR_IN_OUT",
    "VAR_OUTPUT", "VAR_STAT", "VAR_TEMP", "WCHAR", "WHILE", "WITH", "WORD", "WSTRING", "XINT", "XOR",
    "XORN", "XWORD"};
// clang-format on

// The elementary types the conversion operators are named after (TO_INT, REAL_TO_INT, ...).
// clang-format off
constexpr std::string_view kConversionTypes[] = {
    "BOOL", "BYTE", "WORD", "DWORD", "LWORD", "SINT", "INT", "DINT", "LINT", "USINT", "UINT", "UDINT",
    "ULINT", "REAL", "LREAL", "TIME", "LTIME", "DATE", "LDATE", "TOD", "LTOD", "DT", "LDT", "STRING",
    "WSTRING", "CHAR", "TIME_OF_DAY", "DATE_AND_TIME"};
// clang-format on

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsConversionType(std::string_view upper) {
    return std::find(std::begin(kConversionTypes), std::end(kConversionTypes), upper) !=
           std::end(kConversionTypes);
}

// TO_INT, REAL_TO_INT and TRUNC_INT are operators, not names.
bool IsConversionOperator(std::string_view upper) {
    if (upper.starts_with("TO_") && IsConversionType(upper.substr(3))) return true;
    if (upper.starts_with("TRUNC_") && IsConversionType(upper.substr(6))) return true;
    for (size_t at = upper.find("_TO_"); at != std::string_view::npos; at = upper.find("_TO_", at + 1)) {
        if (IsConversionType(upper.substr(0, at)) && IsConversionType(upper.substr(at + 4))) return true;
    }
    return false;
}

}  // namespace

std::string IecIdentifierRefusal(std::string_view name) {
    if (name.empty()) return "it must not be empty";
    if (name.size() > kMaxIecIdentifierLength) {
        return fmt::format("it is {} characters long, at most {} are taken", name.size(),
                           kMaxIecIdentifierLength);
    }
    for (char c : name) {
        if (!IsLetter(c) && !IsDigit(c) && c != '_') return "it may hold only letters, digits and '_'";
    }
    if (IsDigit(name.front())) return "it must not start with a digit";
    if (name.find("__") != std::string_view::npos) return "it must not hold two '_' in a row";
    if (name.back() == '_') return "it must not end with '_'";
    const std::string upper = AsciiUpper(std::string(name));
    if (std::find(std::begin(kKeywords), std::end(kKeywords), upper) != std::end(kKeywords) ||
        IsConversionOperator(upper)) {
        return "it is a keyword of Structured Text";
    }
    return {};
}

bool IsIecIdentifier(std::string_view name) {
    return IecIdentifierRefusal(name).empty();
}

Result<void> CheckIecIdentifier(std::string_view name, std::string_view what) {
    const std::string refusal = IecIdentifierRefusal(name);
    if (refusal.empty()) return {};
    // Enough of a long name to find it, not all of it.
    constexpr size_t kNameShown = 80;
    return fail(ErrorKind::InvalidInput, "{} '{}' is not an IEC identifier: {}", what,
                PrintableText(name, kNameShown), refusal);
}

}  // namespace kodrun
