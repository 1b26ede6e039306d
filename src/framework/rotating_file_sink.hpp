#pragma once
// The log file writer: opens lazily, rotates by size into time-stamped names, prunes by count and age.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include <spdlog/sinks/base_sink.h>

#include "common/clock.hpp"

namespace kodrun::framework {

struct RotationLimits {
    std::uintmax_t max_bytes = 100ull * 1024 * 1024;
    int max_backups = 0;   // 0 keeps any number of rotated files
    int max_age_days = 0;  // 0 keeps rotated files of any age
};

// Thread-safe through the base sink's mutex; each line is one write, flushed at once. Nothing is thrown:
// a line that cannot be written is dropped and the file is opened again for the next one.
class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    RotatingFileSink(std::filesystem::path file, RotationLimits limits);

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

  private:
    bool Open();
    void Rotate();
    void Prune() const;

    std::filesystem::path file_;
    RotationLimits limits_;
    std::ofstream out_;
    std::uintmax_t size_ = 0;
};

// The name a rotated file gets: "service-2026-12-20T22-49-35.123.log" for "service.log". The time is UTC so
// that names sort by age whatever the local zone does; it has no ":" so the name is valid everywhere.
std::filesystem::path BackupFileName(const std::filesystem::path& file, TimePoint rotated_at);

// The rotation time a backup name of `file` carries; nothing when `candidate` is no backup of it.
std::optional<TimePoint> BackupTime(const std::filesystem::path& file,
                                    const std::filesystem::path& candidate);

}  // namespace kodrun::framework
