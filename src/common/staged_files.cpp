/*
 * Writes new contents beside their targets and swaps them in together. Stage records an entry for
 * each temporary, Commit moves the earlier file aside and the temporary into its place, and
 * Discard, which the destructor also runs, deletes whatever is still pending. The methods share
 * the entry list under one mutex. A local record of finished steps lets Commit undo them when a
 * later one fails.
 */
#include "common/staged_files.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "common/disk_sync.hpp"
#include "common/file_io.hpp"
#include "common/utf8_path.hpp"

namespace kodrun {
namespace {

// Uses the overload with an error code, so a failed removal does not throw and the callers' loops
// go on.
void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The target's earlier content while the commit runs, so a failed commit can give it back.
struct Replaced {
    std::filesystem::path target;
    std::filesystem::path earlier;  // empty: the target did not exist
};

// Undoes the latest step first. A target that did not exist before is deleted; otherwise the
// rename puts the earlier file over the new one.
void Restore(const std::vector<Replaced>& replaced) {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
        if (it->earlier.empty()) {
            RemoveQuietly(it->target);
        } else {
            std::error_code ignored;
            std::filesystem::rename(it->earlier, it->target, ignored);
        }
    }
}

}  // namespace

StagedFiles::~StagedFiles() {
    Discard();
}

Result<void> StagedFiles::Stage(const std::filesystem::path& target, std::string_view text) {
    std::filesystem::path temporary;
    {
        // Held for the clean-up and the choice of name only; the slow write below runs unlocked,
        // so threads can write in parallel.
        std::lock_guard lock(mutex_);
        RemoveStaleTemporaries(target);
        temporary = TemporaryPathBeside(target);
    }
    // A failed write records nothing, so an entry staged earlier for this target stays valid.
    if (auto written = WriteSyncedFile(temporary, text, target); !written) return written;
    std::lock_guard lock(mutex_);
    // Searched after the write, because another thread may have staged the same target meanwhile;
    // the last one to get here wins.
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& entry) { return entry.target == target; });
    if (same != entries_.end()) {
        // Removed before its path is overwritten, as the entry is the only record of it.
        RemoveQuietly(same->temporary);
        same->temporary = std::move(temporary);
    } else {
        entries_.push_back(Entry{target, std::move(temporary)});
    }
    return {};
}

Result<void> StagedFiles::Commit() {
    std::lock_guard lock(mutex_);
    std::vector<Replaced> replaced;
    replaced.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        Replaced step{entry.target, {}};
        std::error_code code;
        // A missing target leaves code clear and counts as new; a failed check sets it, and
        // neither move is tried.
        if (std::filesystem::exists(entry.target, code)) {
            // The earlier file keeps its data under a temporary name until every new one is in place.
            step.earlier = TemporaryPathBeside(entry.target);
            code = ReplaceFile(entry.target, step.earlier);
            // Nothing was moved away, so the empty path keeps Restore from touching this target.
            if (code) step.earlier.clear();
        }
        if (!code) code = ReplaceFile(entry.temporary, entry.target);
        if (code) {
            // Only a moved-away earlier file is this step's to give back.
            if (!step.earlier.empty()) replaced.push_back(std::move(step));
            // Named before the entries go: `entry` is one of them.
            const std::string failure = ReplaceFailureText(entry.target, code);
            Restore(replaced);
            for (const Entry& left : entries_) RemoveQuietly(left.temporary);
            entries_.clear();
            return fail(ErrorKind::IO, "{}", failure);
        }
        replaced.push_back(std::move(step));
    }
    // Deleted only once every target is replaced, since until then a failure needs these files for
    // the way back.
    for (const Replaced& step : replaced) {
        if (!step.earlier.empty()) RemoveQuietly(step.earlier);
    }
    // Two files in the same folder need just one sync of it. The list must be built before the
    // entries are cleared.
    std::vector<std::filesystem::path> folders;
    for (const Entry& entry : entries_) {
        if (std::find(folders.begin(), folders.end(), entry.target.parent_path()) == folders.end())
            folders.push_back(entry.target.parent_path());
    }
    entries_.clear();
    for (const auto& folder : folders) {
        if (auto synced = SyncFolder(folder); !synced) return synced;
    }
    return {};
}

void StagedFiles::Discard() {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) RemoveQuietly(entry.temporary);
    entries_.clear();
}

std::vector<std::filesystem::path> StagedFiles::Targets() const {
    std::lock_guard lock(mutex_);
    std::vector<std::filesystem::path> targets;
    for (const Entry& entry : entries_) targets.push_back(entry.target);
    return targets;
}

}  // namespace kodrun
