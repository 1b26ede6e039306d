/*
 * Writes formatted log lines to one file and moves that file aside under a time-stamped name when
 * the next line would exceed the size limit. sink_it_ drives everything: it opens the file when
 * needed, rotates before writing, and closes the stream after a failed write so that the next line
 * starts with Open. Open also prunes, so old backups are removed at the first line and after each
 * rotation. BackupFileName and BackupTime are a pair: pruning recognises just the names that
 * rotation produces, so a change to one needs the same change in the other.
 */
#include "framework/rotating_file_sink.hpp"

#include "common/utf8_path.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace kodrun::framework {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// A "0" stands for any digit; every other character must appear as it is.
constexpr std::string_view kTimeShape = "0000-00-00T00-00-00.000";

std::string BackupTimeText(TimePoint at) {
    auto day = floor<days>(at);
    year_month_day date{day};
    hh_mm_ss clock{floor<milliseconds>(at - day)};
    return fmt::format("{:04}-{:02}-{:02}T{:02}-{:02}-{:02}.{:03}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                       clock.subseconds().count());
}

// Reads back what BackupTimeText writes and refuses any other length, character or impossible
// date.
std::optional<TimePoint> ParseBackupTime(std::string_view text) {
    if (text.size() != kTimeShape.size()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        bool digit_expected = kTimeShape[i] == '0';
        bool is_digit = text[i] >= '0' && text[i] <= '9';
        if (digit_expected ? !is_digit : text[i] != kTimeShape[i]) return std::nullopt;
    }
    // The shape check has already proved these positions to be digits, so the conversion result
    // needs no test.
    auto field = [text](size_t at, size_t length) {
        int value = 0;
        std::from_chars(text.data() + at, text.data() + at + length, value);
        return value;
    };
    year_month_day date{year{field(0, 4)}, month{static_cast<unsigned>(field(5, 2))},
                        day{static_cast<unsigned>(field(8, 2))}};
    int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // The shape alone would let through 2026-02-30 or an hour of 24.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return TimePoint(sys_days(date) + hours(hour) + minutes(minute) + seconds(second) +
                     milliseconds(field(20, 3)));
}

// A bare file name has an empty parent path, which cannot be listed as a folder.
fs::path Folder(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

}  // namespace

fs::path BackupFileName(const fs::path& file, TimePoint rotated_at) {
    std::string name = Utf8Of(file.stem()) + "-" + BackupTimeText(rotated_at) + Utf8Of(file.extension());
    return file.has_parent_path() ? file.parent_path() / PathFromUtf8(name) : PathFromUtf8(name);
}

std::optional<TimePoint> BackupTime(const fs::path& file, const fs::path& candidate) {
    std::string prefix = Utf8Of(file.stem()) + "-";
    std::string suffix = Utf8Of(file.extension());
    std::string name = Utf8Of(candidate.filename());
    // The length test also keeps the subtraction below from wrapping. The live "service.log" fails
    // it, being one character shorter than prefix and suffix together, so Prune never takes it for
    // a backup.
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
        return std::nullopt;
    }
    return ParseBackupTime(
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

RotatingFileSink::RotatingFileSink(fs::path file, RotationLimits limits)
    : file_(std::move(file)), limits_(limits) {}

void RotatingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    // If the file cannot be opened, this line is dropped and the next one tries again.
    if (!out_.is_open() && !Open()) return;
    // A line longer than the limit still goes out whole, alone in a fresh file.
    if (size_ > 0 && size_ + line.size() > limits_.max_bytes) Rotate();
    // Rotate may have failed to reopen the file.
    if (!out_.is_open()) return;
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
    if (!out_) {
        // Closing makes the next line go through Open, which reads the real size again; size_ is
        // therefore not corrected here.
        out_.close();
        return;
    }
    size_ += line.size();
}

void RotatingFileSink::flush_() {
    if (out_.is_open()) out_.flush();
}

bool RotatingFileSink::Open() {
    std::error_code ec;
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    out_.clear();
    out_.open(file_, std::ios::binary | std::ios::app);
    if (!out_.is_open()) return false;
    // Appending continues an earlier file, so its present size has to count towards the limit.
    auto existing = fs::file_size(file_, ec);
    size_ = ec ? 0 : existing;
    Prune();
    return true;
}

void RotatingFileSink::Rotate() {
    // Closed before the rename, since Windows can refuse to rename an open file.
    out_.close();
    TimePoint at = Now();
    std::error_code ec;
    // Two rotations within one millisecond must not overwrite each other.
    while (fs::exists(BackupFileName(file_, at), ec)) at += milliseconds(1);
    // If the rename fails, Open goes on appending to the same file; its size is still over what
    // fits, so a following line tries to rotate again.
    fs::rename(file_, BackupFileName(file_, at), ec);
    Open();
}

void RotatingFileSink::Prune() const {
    if (limits_.max_backups <= 0 && limits_.max_age_days <= 0) return;
    std::vector<std::pair<TimePoint, fs::path>> backups;
    std::error_code ec;
    for (fs::directory_iterator it(Folder(file_), ec), end; !ec && it != end; it.increment(ec)) {
        if (auto at = BackupTime(file_, it->path())) backups.emplace_back(*at, it->path());
    }
    // Newest first, so an index equals the number of backups sorted ahead: with max_backups 3 and
    // five files, indexes 3 and 4 are removed.
    std::sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    TimePoint oldest_kept = Now() - days(limits_.max_age_days);
    for (size_t i = 0; i < backups.size(); ++i) {
        bool too_many = limits_.max_backups > 0 && i >= static_cast<size_t>(limits_.max_backups);
        // With max_age_days 0 the cutoff is the present moment, so the first test is what keeps
        // every backup from counting as too old.
        bool too_old = limits_.max_age_days > 0 && backups[i].first < oldest_kept;
        if (too_many || too_old) fs::remove(backups[i].second, ec);
    }
}

}  // namespace kodrun::framework
