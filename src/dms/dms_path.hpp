#pragma once
// DMS paths are ":"-separated element sequences; these are the element operations every filing and naming
// rule of the object model is made of.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kodrun::dms::dms_path {

std::string_view FirstElement(std::string_view path);
// The path after its first ":"; empty when it has none.
std::string_view WithoutFirstElement(std::string_view path);
std::string_view LastElement(std::string_view path);
// The path without its last `count` elements; empty when it has no more elements than that.
std::string_view WithoutLastElements(std::string_view path, size_t count);

size_t CountColons(std::string_view text);
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// A PLC variable name stands for a path below its object: "Cmd_On" is the path part "Cmd:On".
std::string VariableToPathPart(std::string name);

// Whether `part` followed by ":" occurs in the path.
bool ContainsFollowedByColon(std::string_view path, std::string_view part);
// Where ":" followed by `part` last occurs in the path (the place of that ":"); npos when nowhere.
size_t LastAfterColon(std::string_view path, std::string_view part);

// "Area:Sub:Boiler" → "Area.Sub_Boiler": the first ":" becomes ".", every further one "_".
std::string DotFirstColon(std::string path);
// "Area:Sub:Boiler:Out" → "Area.Sub_Boiler.Out": with at least two ":", the first and the last become
// ".", and every remaining one "_".
std::string DotFirstAndLastColon(std::string path);

// The index of a path that holds exactly one bracketed part whose content is a decimal integer
// ("…:Values:Values[2]" gives 2); none otherwise.
std::optional<int64_t> SingleIndex(std::string_view path);

bool IsAllDigits(std::string_view text);

}  // namespace kodrun::dms::dms_path
