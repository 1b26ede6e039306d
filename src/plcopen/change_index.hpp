#pragma once
// The elements of a whole-PLC document as the change summary compares them, and the index file that keeps
// them beside the document, so the next generation compares against it without decoding the document.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.hpp"
#include "stcode/change_list.hpp"

namespace kodrun::plcopen {

inline constexpr const char* kChangeIndexName = "changes.index";

// An element's parts as one text: item, value, item, ... separated by tabs, each escaped, in item order,
// so two elements have the same parts exactly when their texts are equal.
std::string PartsText(const stcode::ElementParts& parts);
Result<stcode::ElementParts> PartsOfText(std::string_view text);

// The parts texts of one kind by application and name.
using ElementTexts = std::map<std::pair<std::string, std::string>, std::string>;

struct DocumentElements {
    ElementTexts programs, lists, variables, tasks, libraries;

    bool operator==(const DocumentElements&) const = default;
};

// The index of the elements of the document file of that name and size: a version line, the document's
// line, then one line per element.
std::string EncodeChangeIndex(const DocumentElements& elements, std::string_view document_name,
                              std::uintmax_t document_bytes);
// Fails when the text is of another version, describes another document or is malformed.
Result<DocumentElements> DecodeChangeIndex(std::string_view text, std::string_view document_name,
                                           std::uintmax_t document_bytes);

}  // namespace kodrun::plcopen
