/*
 * Writes each log message as one JSON object on its own line, built by appending pieces to
 * spdlog's buffer. That keeps the key order fixed, which a default nlohmann object would sort.
 */
#include "framework/logger_json_formatter.hpp"

#include <nlohmann/json.hpp>

#include "common/time_text.hpp"
#include "framework/logger_level.hpp"

namespace kodrun::framework {
namespace {

// JSON string text; bytes that are not UTF-8 become U+FFFD rather than breaking the line.
std::string Quoted(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Append(spdlog::memory_buf_t& dest, std::string_view text) {
    dest.append(text.data(), text.data() + text.size());
}

}  // namespace

std::string CallerText(std::string_view source_path, int line) {
    size_t last = source_path.find_last_of("/\\");
    // "/src/framework/logger.cpp" becomes "framework/logger.cpp"; a path with a single separator
    // stays whole. At position 0, last - 1 would wrap round.
    if (last != std::string_view::npos && last > 0) {
        size_t before = source_path.find_last_of("/\\", last - 1);
        if (before != std::string_view::npos) source_path.remove_prefix(before + 1);
    }
    return std::string(source_path) + ":" + std::to_string(line);
}

void JsonLineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
    std::string_view text(msg.payload.data(), msg.payload.size());
    std::string caller = msg.source.filename ? CallerText(msg.source.filename, msg.source.line) : "undefined";
    // The level is one of LevelName's fixed words and needs no escaping. Caller and msg go through
    // Quoted, which adds their quotation marks and escapes line feeds.
    Append(dest, R"({"level":")");
    Append(dest, LevelName(msg.level));
    Append(dest, R"(","timestamp":")");
    Append(dest, FormatLogTimestamp(msg.time));
    Append(dest, R"(","caller":)");
    Append(dest, Quoted(caller));
    Append(dest, R"(,"msg":)");
    Append(dest, Quoted(text));
    Append(dest, "}\n");
}

std::unique_ptr<spdlog::formatter> JsonLineFormatter::clone() const {
    // The formatter has no state, so a new one equals a copy.
    return std::make_unique<JsonLineFormatter>();
}

}  // namespace kodrun::framework
