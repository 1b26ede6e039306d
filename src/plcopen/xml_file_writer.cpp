#include "plcopen/xml_file_writer.hpp"

#include <cerrno>
#include <fstream>
#include <random>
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

std::string ErrnoText() {
    const int reason = errno;
    return reason != 0 ? SystemErrorText(std::error_code(reason, std::generic_category())) : "write failed";
}

// A name beside the target that no other writer picks.
std::filesystem::path TemporaryPath(const std::filesystem::path& path) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    auto name = "." + path.filename().string() + ".tmp" + std::to_string(random());
    return path.parent_path() / name;
}

// The whole text under a temporary name, then renamed over the target.
Result<void> ReplaceFile(const std::filesystem::path& path, std::string_view text) {
    const auto temporary = TemporaryPath(path);
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return fail("open {}: {}", temporary.string(), ErrnoText());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    std::error_code code;
    if (!out) {
        const std::string reason = ErrnoText();
        std::filesystem::remove(temporary, code);
        return fail("write {}: {}", path.string(), reason);
    }
    std::filesystem::rename(temporary, path, code);
    if (code) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail("rename {}: {}", path.string(), SystemErrorText(code));
    }
    return {};
}

}  // namespace

Result<void> WriteXMLFile(const std::filesystem::path& path, const PLCOpenXML& document) {
    std::string encoded = document.EncodeIndented();
    ReplaceAll(encoded, "&amp;#39;", "&apos;");
    return ReplaceFile(path, std::string(kXmlDeclaration) + "\n" + encoded);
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
    return ReplaceFile(path, text);
}

}  // namespace kodrun::plcopen
