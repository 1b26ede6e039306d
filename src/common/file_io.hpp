#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace kodrun {

// The whole file as bytes; a failure carries the operating system's reason and the path.
Result<std::string> ReadTextFile(const std::filesystem::path& path);

// The whole text under a temporary name beside the target, then renamed over it, so a reader never sees a
// half-written file; a failed open, short write or rename is an error and leaves no temporary behind.
Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

// The building blocks of the writes above, for writers that put several files in place together.
// A name beside the target that no other writer picks, and that RemoveStaleTemporaries recognises.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target);
// Temporaries of this file that a crashed earlier write left behind. Writes of one file never overlap
// (generations run one at a time), so every such temporary is stale.
void RemoveStaleTemporaries(const std::filesystem::path& target);
// The text as the whole file at `path`, synced to the disk; errors name `named`, the file it stands for.
Result<void> WriteSyncedFile(const std::filesystem::path& path, std::string_view text,
                             const std::filesystem::path& named);
// Renames over the target. On Windows a program that holds the target open without allowing its deletion
// (an editor, a virus scanner, CODESYS reading it) makes the rename fail while it reads: it is tried
// again for a while.
std::error_code ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
// "rename <file>: <reason>", with a hint when another program holds the file.
std::string ReplaceFailureText(const std::filesystem::path& target, const std::error_code& code);

// The operating system's text for an error code, as the file helpers quote it.
std::string SystemErrorText(const std::error_code& code);

}  // namespace kodrun
