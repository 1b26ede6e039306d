#pragma once
// The writers of the generated documents. Each file is written under a temporary name in its own folder
// and renamed into place, so a reader never meets a half-written file; a failed or short write is an error.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "plcopen/plcopen_xml.hpp"

namespace kodrun::plcopen {

inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The declaration line, a line feed and the indented document, with "&amp;#39;" turned into "&apos;"
// (a literal "&#39;" in a text reaches the importer as an apostrophe).
std::string EncodeXMLFile(const PLCOpenXML& document);
// The encoded document as the file at the path.
Result<void> WriteXMLFile(const std::filesystem::path& path, const PLCOpenXML& document);

// The record as one compact JSON line ("<", ">" and "&" escaped), its members in record order; with append
// the line is appended in one write (another process may be appending to the same file), otherwise the
// file holds only this line.
Result<void> WriteJsonFile(const std::filesystem::path& path, const nlohmann::ordered_json& record,
                           bool append);

}  // namespace kodrun::plcopen
