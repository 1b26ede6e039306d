#include "plcopen/xml_file_writer.hpp"

#include <cerrno>
#include <cstring>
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

Result<void> WriteJsonFile(const std::filesystem::path& path, const nlohmann::ordered_json& record,
                           bool append) {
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
    if (!append) return WriteFileAtomically(path, line);

    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file) return fail("open {}: {}", path.string(), std::strerror(errno));
    file.write(line.data(), static_cast<std::streamsize>(line.size()));
    file.close();
    if (!file) return fail("write {}: {}", path.string(), std::strerror(errno));
    return {};
}

}  // namespace kodrun::plcopen
