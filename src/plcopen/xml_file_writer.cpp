#include "plcopen/xml_file_writer.hpp"

#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "common/file_io.hpp"

namespace kodrun::plcopen {
namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

Result<void> WriteXMLFile(const std::filesystem::path& path, const PLCOpenXML& document) {
    std::string encoded = document.EncodeIndented();
    ReplaceAll(encoded, "&amp;#39;", "&apos;");
    return WriteFileAtomically(path, std::string(kXmlDeclaration) + "\n" + encoded);
}

Result<void> WriteJsonFile(const std::filesystem::path& path, const nlohmann::json& record, bool append) {
    std::string line;
    try {
        line = record.dump();
    } catch (const nlohmann::json::exception& error) {
        return fail("encode {}: {}", path.string(), error.what());
    }
    // These characters only occur inside JSON strings, where the escapes mean the same.
    ReplaceAll(line, "<", "\\u003c");
    ReplaceAll(line, ">", "\\u003e");
    ReplaceAll(line, "&", "\\u0026");
    line += '\n';

    std::string text;
    std::error_code code;
    if (append && std::filesystem::exists(path, code)) {
        auto existing = ReadTextFile(path);
        if (!existing) return fail(existing.error());
        text = std::move(*existing);
    }
    text += line;
    return WriteFileAtomically(path, text);
}

}  // namespace kodrun::plcopen
