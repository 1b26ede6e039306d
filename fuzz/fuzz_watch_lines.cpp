// The watch file as the service reads it: the last non-empty line, found backwards in blocks, must be
// the one a plain forward reading finds; that line then decodes as an answer or fails with an error. A
// message the service writes itself reads back as the answer it expects.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "property.hpp"
#include "target/last_line.hpp"
#include "target/watch_file.hpp"

namespace {

using namespace kodrun;
using namespace kodrun::target;

// One file per process, written anew for every input and removed when the run ends.
struct ScratchFile {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fuzz_watch_lines." + std::to_string(getpid()) + ".json");
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const std::filesystem::path& WatchFile() {
    static const ScratchFile file;
    return file.path;
}

bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

std::string_view LastLine(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsBreak(text[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && !IsBreak(text[begin - 1])) --begin;
    return text.substr(begin, end - begin);
}

void RequireReadsBack(const std::string& message) {
    CodesysWatchFileContent answer;
    answer.Writer = "codesys";
    answer.CodesysMessage = message;
    std::string line;
    try {
        line = nlohmann::ordered_json(answer).dump();
    } catch (const nlohmann::json::exception&) {
        return;  // not UTF-8: the service writes no such message
    }
    auto read = CodesysWatchFileContent::ReadAnswer(line, {kMessageIdle, message});
    fuzz::Require(read.has_value(), "a written answer reads without error");
    fuzz::Require(read->answered && read->second == (message != kMessageIdle),
                  "a written answer is the answer expected");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    {
        std::ofstream file(WatchFile(), std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        fuzz::Require(static_cast<bool>(file.flush()), "the watch file is written");
    }
    auto line = ReadLastLineBytes(WatchFile());
    fuzz::Require(line.has_value(), "the watch file reads");
    fuzz::Require(*line == LastLine(text), "the last line read backwards is the last line");

    (void)CodesysWatchFileContent::ReadAnswer(*line, {kMessageIdle});
    (void)CodesysWatchFileContent::ReadAnswer(*line, {kMessageIdle, kMessageExportFile});
    RequireReadsBack(*line);
    return 0;
}
