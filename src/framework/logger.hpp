#pragma once
// The service's log: JSON lines (level, timestamp, caller, msg) in one rotating file. Nothing goes to the
// console. Safe to use from any thread; every line is written whole.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/fwd.h>

#include "common/result.hpp"
#include "common/source_location.hpp"

namespace kodrun::framework {

class Logger : public std::enable_shared_from_this<Logger> {
  public:
    // `path` and `level` follow LogFileName and LevelFromText. Sizes are in megabytes (0: 100), backups a
    // count (0: any number), age in days (0: any age). The file and its folders appear on the first line.
    static Result<std::shared_ptr<Logger>> NewLogger(const std::string& path, const std::string& level,
                                                     int max_size_mb, int max_backups, int max_age_days);

    void Debug(std::string_view msg, SourceLocation loc = SourceLocation::current());
    void Info(std::string_view msg, SourceLocation loc = SourceLocation::current());
    void Warn(std::string_view msg, SourceLocation loc = SourceLocation::current());
    void Error(std::string_view msg, SourceLocation loc = SourceLocation::current());
    // For wrappers that pass on their own caller's location.
    void Log(spdlog::level::level_enum level, std::string_view msg, SourceLocation loc);

    // The level text the logger was created with, as given.
    const std::string& LogLevel() const { return level_text_; }
    // The file the lines go to.
    const std::string& FileName() const { return file_name_; }

    // Routes std::clog (this platform's standard text stream for diagnostics, which library callbacks use)
    // into this logger at info level, one entry per line. Returns the operation that undoes it. Call it
    // before other threads write to std::clog, and undo it likewise.
    std::function<void()> RedirectStd();

    Logger(std::shared_ptr<spdlog::logger> log, std::string level_text, std::string file_name);

  private:
    std::shared_ptr<spdlog::logger> log_;
    std::string level_text_;
    std::string file_name_;
};

}  // namespace kodrun::framework
