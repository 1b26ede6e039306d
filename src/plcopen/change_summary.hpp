#pragma once
// What a new PLCopen XML document changes against the one it replaces, as a PLC engineer reviews it:
// programs, global lists and their variables, tasks and their settings, libraries. Object ids, the
// file header and the times in banners are left out, so a regeneration of the same plant changes
// nothing even with random ids.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.hpp"
#include "plcopen/plcopen_xml.hpp"
#include "stcode/change_list.hpp"

namespace kodrun::plcopen {

// The changes from the earlier document (null: there was none, so everything is added) to the new one.
std::vector<stcode::Change> CompareDocuments(const PLCOpenXML* earlier, const PLCOpenXML& now);

// What the document changes against the file still at the path. A file that cannot be read or decoded
// is a warning, and nothing is compared.
std::vector<stcode::Change> DocumentChanges(const std::filesystem::path& path, const PLCOpenXML& now,
                                            Progress& progress);

// The text with every "dd/mm/yyyy hh:mm:ss" time replaced by "<time>": banners name the time of their
// generation, which is no change of the program.
std::string MaskTimes(std::string_view text);

}  // namespace kodrun::plcopen
