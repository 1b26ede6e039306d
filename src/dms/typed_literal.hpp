#pragma once
// Plant values as Structured Text literals of the type their item is declared with: the one form every
// generated document and program writes a plant value in.
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "dms/dms_messages.hpp"

namespace kodrun::dms {

// The literal of the value as the declared type reads it, or why the value does not fit (the reason
// names neither object nor point: the caller adds them).
//   BOOL         true/false, TRUE/FALSE in any case, 0 and 1; kept as written.
//   integers     whole numbers within the type's range, decimal; "16#FF", "2#1010", "8#17" kept.
//   REAL, LREAL  finite numbers; exponent forms with a decimal point ("1.0E6"), integral values and
//                plain decimals as today ("100", "0.5").
//   TIME, LTIME  duration literals ("T#5s", "TIME#1h30m") kept; a whole number is milliseconds.
//   DATE, TOD, DT  their literals kept, or ISO texts ("2024-05-01", "12:30:00", "2024-05-01T12:30:00")
//                with the type's prefix.
//   STRING, WSTRING  any text, number or boolean, quoted ('...', "..." for WSTRING) with the quote, "$"
//                and control characters in "$" form; STRING(n) no longer than n characters.
//   other types  (enumerations, structures, library types) the value's default text form, unchecked.
// A null value, a list or an object is no literal of any type.
Result<std::string> TypedLiteral(const Any& value, std::string_view type_name);

// A text as a STRING literal ('it$'s'), or as a WSTRING literal ("say $"hi$"") when wide.
std::string QuotedStringLiteral(std::string_view text, bool wide);

}  // namespace kodrun::dms
