// The watch file as the service reads it: written in two parts (an answer split, or torn by a writer that
// died), the lines handed on are exactly the complete lines of the whole, whatever the cut; a piece
// without its line feed is never one; the service's next line starts on a fresh line and is the only
// one read after it; a line over the cap is an error and nothing else is. Each line then decodes as an
// answer or fails with an error, and a message the service writes itself reads back as expected.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "property.hpp"
#include "target/watch_file.hpp"
#include "target/watch_file_lines.hpp"

namespace {

using namespace kodrun;
using namespace kodrun::target;

constexpr size_t kSmallCap = 64;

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

void Write(std::string_view text, std::ios::openmode mode) {
    std::ofstream file(WatchFile(), std::ios::binary | mode);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    fuzz::Require(static_cast<bool>(file.flush()), "the watch file is written");
}

// The lines ended by a line feed, without it and a carriage return before it, empty ones left out.
std::vector<std::string> CompleteLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', begin)) {
        std::string line(text.substr(begin, end - begin));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        begin = end + 1;
    }
    return lines;
}

bool HasPartOver(std::string_view text, size_t cap) {
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find('\n', begin);
        const size_t length = (end == std::string_view::npos ? text.size() : end) - begin;
        if (length > cap) return true;
        if (end == std::string_view::npos) return false;
        begin = end + 1;
    }
}

Result<std::vector<std::string>> ReadNew(WatchFileLines& lines) {
    std::vector<std::string> taken;
    auto read = lines.ReadNew([&](std::string_view line) -> Result<bool> {
        fuzz::Require(line.find('\n') == std::string_view::npos, "a line holds no line feed");
        taken.emplace_back(line);
        return false;
    });
    if (!read) return fail(read.error());
    return taken;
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
    if (size == 0) return 0;
    // The first byte says where the text is cut in two.
    const std::string_view text = fuzz::Text(data + 1, size - 1);
    const size_t cut = text.size() * data[0] / 255;

    Write(text.substr(0, cut), std::ios::trunc);
    WatchFileLines lines(WatchFile(), kDefaultLongestAnswerLine);
    auto first = ReadNew(lines);
    fuzz::Require(first.has_value(), "the first part reads");
    fuzz::Require(*first == CompleteLines(text.substr(0, cut)), "the first part gives its complete lines");
    Write(text.substr(cut), std::ios::app);
    auto second = ReadNew(lines);
    fuzz::Require(second.has_value(), "the second part reads");
    std::vector<std::string> all = *first;
    all.insert(all.end(), second->begin(), second->end());
    fuzz::Require(all == CompleteLines(text), "both parts give the complete lines of the whole, once");

    WatchFileLines capped(WatchFile(), kSmallCap);
    fuzz::Require(!ReadNew(capped).has_value() == HasPartOver(text, kSmallCap),
                  "only a line over the cap is an error");

    for (const std::string& line : all) {
        (void)CodesysWatchFileContent::ReadAnswer(line, {kMessageIdle});
        (void)CodesysWatchFileContent::ReadAnswer(line, {kMessageIdle, kMessageExportFile}, "id-1");
        RequireReadsBack(line);
    }

    // The service's next request after a torn line: on a line of its own, and the only line read.
    const std::string request = R"({"writer":"codegenerator","functionCall":"generate","id":"id-2"})";
    fuzz::Require(lines.Append(request).has_value(), "the request is appended");
    auto after = ReadNew(lines);
    fuzz::Require(after.has_value() && *after == std::vector<std::string>{request},
                  "the request is the one line read after it");
    return 0;
}
