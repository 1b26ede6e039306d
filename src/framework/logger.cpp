/*
 * Builds a file logger on spdlog and passes each message to it with its level and the caller's
 * location. NewLogger turns plain settings into a rotating sink with a JSON formatter and wraps
 * them in a shared Logger. The four level methods all go through Log, which filters and stamps the
 * time.
 */
#include "framework/logger.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include <spdlog/logger.h>

#include "common/clock.hpp"
#include "framework/logger_file_name.hpp"
#include "framework/logger_json_formatter.hpp"
#include "framework/logger_level.hpp"
#include "framework/logger_std_redirect.hpp"
#include "framework/rotating_file_sink.hpp"

namespace kodrun::framework {

Result<std::shared_ptr<Logger>> Logger::NewLogger(const std::string& path, const std::string& level,
                                                  int max_size_mb, int max_backups, int max_age_days) {
    std::string file_name = LogFileName(path);
    RotationLimits limits;
    // The cast comes before the multiplication because 2048 * 1024 * 1024 would already overflow a
    // 32-bit int. Zero or a negative size keeps the default of RotationLimits.
    if (max_size_mb > 0) limits.max_bytes = static_cast<std::uintmax_t>(max_size_mb) * 1024 * 1024;
    limits.max_backups = std::max(max_backups, 0);
    limits.max_age_days = std::max(max_age_days, 0);
    try {
        auto sink = std::make_shared<RotatingFileSink>(file_name, limits);
        sink->set_formatter(std::make_unique<JsonLineFormatter>());
        auto log = std::make_shared<spdlog::logger>("kodrunx", std::move(sink));
        log->set_level(LevelFromText(level));
        // A line that cannot be written is lost quietly: the console stays clean, and there is no other log.
        log->set_error_handler([](const std::string&) {});
        // The level text is kept as given, even when LevelFromText fell back to debug for it.
        return std::make_shared<Logger>(std::move(log), level, std::move(file_name));
    } catch (const std::exception& e) {
        return fail(ErrorKind::IO, "cannot create the logger for '{}': {}", file_name, e.what());
    }
}

Logger::Logger(std::shared_ptr<spdlog::logger> log, std::string level_text, std::string file_name)
    : log_(std::move(log)), level_text_(std::move(level_text)), file_name_(std::move(file_name)) {}

void Logger::Log(spdlog::level::level_enum level, std::string_view msg, SourceLocation loc) {
    // Drops a filtered message before the clock is read.
    if (!log_->should_log(level)) return;
    spdlog::source_loc source{loc.file_name(), static_cast<int>(loc.line()), loc.function_name()};
    // The process clock, not the library's, so tests can fix the time.
    log_->log(Now(), source, level, spdlog::string_view_t(msg.data(), msg.size()));
}

void Logger::Debug(std::string_view msg, SourceLocation loc) {
    Log(spdlog::level::debug, msg, loc);
}
void Logger::Info(std::string_view msg, SourceLocation loc) {
    Log(spdlog::level::info, msg, loc);
}
void Logger::Warn(std::string_view msg, SourceLocation loc) {
    Log(spdlog::level::warn, msg, loc);
}
void Logger::Error(std::string_view msg, SourceLocation loc) {
    Log(spdlog::level::err, msg, loc);
}

std::function<void()> Logger::RedirectStd() {
    // A weak pointer keeps the redirect from prolonging the logger's life. It is empty unless a
    // shared_ptr owns this object, and then the redirected lines are dropped.
    return RedirectStdLog(weak_from_this());
}

}  // namespace kodrun::framework
