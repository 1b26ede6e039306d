#pragma once
// Names that end up in Structured Text or in PLCopen type names (objects, groups, programs, library
// names) must be identifiers CODESYS accepts as they stand; anything else would be printed into the
// program text as code.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace kodrun {

// CODESYS documents the length of an identifier as unrestricted; 255 characters is what every tool
// around a project (file names of exports, symbol paths) takes, and it keeps names of thousands of
// characters out.
inline constexpr size_t kMaxIecIdentifierLength = 255;

// Why the name is no IEC 61131-3 identifier as CODESYS takes it by default: ASCII letters, digits and
// single underscores, not starting with a digit, not ending with an underscore, not a keyword of the
// language (compared without regard to case), at most kMaxIecIdentifierLength characters. Empty when it
// is one.
std::string IecIdentifierRefusal(std::string_view name);

bool IsIecIdentifier(std::string_view name);

// "<what> '<name>' is not an IEC identifier: <why>", where what says what the name is and where it
// came from ("program of object 'PLC1:Heating:Pump1'").
Result<void> CheckIecIdentifier(std::string_view name, std::string_view what);

}  // namespace kodrun
