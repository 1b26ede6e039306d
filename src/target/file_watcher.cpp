#include "target/file_watcher.hpp"

#include <fstream>
#include <system_error>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"
#include "target/last_line.hpp"

namespace kodrun::target {
namespace {

// Short enough that an answer is seen at once, long enough that waiting costs nothing.
constexpr std::chrono::milliseconds kPollPause{20};

}  // namespace

Result<void> FileWatcher::Init() const {
    std::error_code code;
    if (std::filesystem::exists(File, code)) return {};
    std::ofstream created(File, std::ios::binary | std::ios::app);
    if (!created) return fail(ErrorKind::IO, "create {}: cannot open the file", Utf8Of(File));
    return {};
}

Result<FileStamp> FileWatcher::Stamp() const {
    std::error_code code;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(File, code);
    if (!code) stamp.modified = std::filesystem::last_write_time(File, code);
    if (code) return fail(ErrorKind::IO, "stat {}: {}", Utf8Of(File), SystemErrorText(code));
    return stamp;
}

Result<std::string> FileWatcher::WatchReturnLastLine(FileStamp& baseline, std::chrono::milliseconds limit,
                                                     const Pause& pause, const Error& stopped_error) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto now = Stamp();
        if (!now) return fail(now.error());
        if (*now != baseline) {
            baseline = *now;
            return ReadLastLineBytes(File);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) return fail(Error::Of(ErrorKind::Timeout, kNoRespond));
        if (pause(std::min(left, kPollPause))) {
            // A last answer may have come just before the end.
            auto last = Stamp();
            if (!last || *last == baseline) return fail(stopped_error);
            baseline = *last;
            return ReadLastLineBytes(File);
        }
    }
}

}  // namespace kodrun::target
