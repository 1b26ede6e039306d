/*
 * Polls a file's size and modification time until they differ from a baseline the caller holds.
 * The baseline has to be taken before the step whose answer is awaited, as an earlier change is
 * already part of it. Each look opens the file by its path again, so a file renamed into its place
 * is seen too.
 */
#include "target/file_watcher.hpp"

#include <algorithm>

#include "target/watch_file_handle.hpp"

namespace kodrun::target {
namespace {

// Short enough that an answer is seen at once, long enough that waiting costs nothing.
constexpr std::chrono::milliseconds kPollPause{20};

}  // namespace

Result<void> FileWatcher::Init() const {
    auto created = WatchFileHandle::Open(File, WatchFileHandle::Access::Append);
    if (!created) return fail(created.error());
    return {};
}

Result<FileStamp> FileWatcher::Stamp() const {
    auto handle = WatchFileHandle::Open(File, WatchFileHandle::Access::Read);
    if (!handle) return fail(handle.error());
    return handle->Stamp();
}

Result<FileWatcher::Seen> FileWatcher::WaitForChange(FileStamp& baseline, std::chrono::milliseconds limit,
                                                     const Pause& pause) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto now = Stamp();
        if (!now) return fail(now.error());
        // Any difference counts, a smaller size or an earlier time as well. Moving the baseline
        // lets the next call wait for the next change.
        if (*now != baseline) {
            baseline = *now;
            return Seen::Changed;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // Tested after the look, so a limit of zero still looks once. With 50 ms the pauses are at
        // most 20, 20 and 10 ms, and a final look precedes TimedOut.
        if (left <= std::chrono::milliseconds::zero()) return Seen::TimedOut;
        if (pause(std::min(left, kPollPause))) {
            // A last answer may have come just before the end.
            auto last = Stamp();
            // Unlike in the loop above, a failed look is no error here: the wait was ending anyway
            // and reports Stopped.
            if (!last || *last == baseline) return Seen::Stopped;
            baseline = *last;
            return Seen::Changed;
        }
    }
}

}  // namespace kodrun::target
