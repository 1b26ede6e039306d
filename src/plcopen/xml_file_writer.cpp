/*
 * Turns a document or a JSON record into text in memory before the target file is touched. The XML
 * document and the JSON line that is to stand alone go through WriteFileAtomically, while an
 * appended line goes through a stream opened at the end of the file. A record that cannot be
 * encoded therefore fails with its file unchanged.
 */
#include "plcopen/xml_file_writer.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"

namespace kodrun::plcopen {
namespace {

// In one pass: replacing in place moves the rest of a document of many megabytes for every match.
void AppendReplaced(std::string& out, std::string_view text, std::string_view from, std::string_view to) {
    size_t start = 0;
    // The search goes on behind each match, so inserted text is not scanned again; `from` must not
    // be empty, or `start` would stand still. For "a<b" the match is at 1: "a" and the replacement
    // go out, start becomes 2 and the tail "b" follows.
    for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (text.find(from) == std::string::npos) return;
    std::string replaced;
    replaced.reserve(text.size());
    AppendReplaced(replaced, text, from, to);
    text = std::move(replaced);
}

}  // namespace

std::string EncodeXMLFile(const PLCOpenXML& document) {
    return document.EncodeIndentedFile(kXmlDeclaration);
}

Result<void> WriteXMLFile(const std::filesystem::path& path, const PLCOpenXML& document) {
    return WriteFileAtomically(path, EncodeXMLFile(document));
}

Result<void> WriteJsonFile(const std::filesystem::path& path, const nlohmann::ordered_json& record,
                           bool append) {
    std::string line;
    try {
        // dump throws when a string of the record is not valid UTF-8.
        line = record.dump();
    } catch (const nlohmann::json::exception& error) {
        return fail(ErrorKind::Internal, "encode {}: {}", Utf8Of(path), error.what());
    }
    // These characters only occur inside JSON strings, where the escapes mean the same.
    ReplaceAll(line, "<", "\\u003c");
    ReplaceAll(line, ">", "\\u003e");
    ReplaceAll(line, "&", "\\u0026");
    line += '\n';
    if (!append) return WriteFileAtomically(path, line);

    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file) return fail(ErrorKind::IO, "open {}: {}", Utf8Of(path), std::strerror(errno));
    file.write(line.data(), static_cast<std::streamsize>(line.size()));
    // Closing flushes the buffer, so a full disk may show only now; the state is tested after it.
    file.close();
    if (!file) return fail(ErrorKind::IO, "write {}: {}", Utf8Of(path), std::strerror(errno));
    return {};
}

}  // namespace kodrun::plcopen
