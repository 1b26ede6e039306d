#pragma once
// What a new PLCopen XML document changes against the one it replaces, as a PLC engineer reviews it:
// programs, global lists and their variables, tasks and their settings, libraries. Object ids, the
// file header and the times in banners are left out, so a regeneration of the same plant changes
// nothing even with random ids.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.hpp"
#include "plcopen/change_index.hpp"
#include "plcopen/plcopen_xml.hpp"
#include "stcode/change_list.hpp"

namespace kodrun::plcopen {

// The elements of the document as they are compared.
DocumentElements ElementsOf(const PLCOpenXML& document);

// The changes from the earlier elements to the new ones: elements only after are added, only before
// removed, the others changed where their parts differ.
std::vector<stcode::Change> CompareDocumentElements(const DocumentElements& earlier,
                                                    const DocumentElements& now);

// The changes from the earlier document (null: there was none, so everything is added) to the new one.
std::vector<stcode::Change> CompareDocuments(const PLCOpenXML* earlier, const PLCOpenXML& now);

// The elements of the document still at the path: none when there is no file (everything is added),
// from the change index beside it when that describes the file, otherwise decoded from the file. A file
// that cannot be read or decoded is a warning, and nothing is compared.
std::optional<DocumentElements> EarlierElements(const std::filesystem::path& path, Progress& progress);

// The text with every "dd/mm/yyyy hh:mm:ss" time replaced by "<time>": banners name the time of their
// generation, which is no change of the program.
std::string MaskTimes(std::string_view text);

}  // namespace kodrun::plcopen
