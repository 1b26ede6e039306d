// The watch file as the service reads and appends it: whole lines from a reading point on, appends on a
// fresh line and cut back when they fail, and never through a link.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <csignal>
#endif

#include "target/watch_file_lines.hpp"
#include "temp_folder.hpp"

namespace kodrun::target {
namespace {

using catalogue::test_support::TempFolder;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void AppendRaw(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// Every line ReadNew hands on; the reading stops at none of them.
Result<std::vector<std::string>> NewLines(WatchFileLines& lines) {
    std::vector<std::string> taken;
    auto read = lines.ReadNew([&](std::string_view line) -> Result<bool> {
        taken.emplace_back(line);
        return false;
    });
    if (!read) return fail(read.error());
    return taken;
}

TEST(WatchFileLines, OnlyLinesWithTheirLineFeedAreRead) {
    TempFolder folder;
    const fs::path file = folder.Write("watch.json", "{\"old\":1}\n");
    WatchFileLines lines(file, 1024);
    ASSERT_TRUE(lines.SkipToEnd());

    // A line split in two parts, as an answer appended in pieces arrives: nothing until its line feed.
    AppendRaw(file, "{\"writer\":\"codesys\",");
    EXPECT_EQ(*NewLines(lines), std::vector<std::string>{});
    AppendRaw(file, "\"message\":\"idle\"}\r\n\n{\"b\":2}\n{\"tail\"");
    EXPECT_EQ(*NewLines(lines),
              (std::vector<std::string>{"{\"writer\":\"codesys\",\"message\":\"idle\"}", "{\"b\":2}"}));
    EXPECT_EQ(*NewLines(lines), std::vector<std::string>{});
    AppendRaw(file, ":3}\n");
    EXPECT_EQ(*NewLines(lines), std::vector<std::string>{"{\"tail\":3}"});
}

TEST(WatchFileLines, ReadingStopsAfterTheLineTakenAndGoesOnFromThere) {
    TempFolder folder;
    const fs::path file = folder.Write("watch.json", "");
    WatchFileLines lines(file, 1024);
    AppendRaw(file, "one\nanswer\nlater\n");
    std::vector<std::string> taken;
    ASSERT_TRUE(lines.ReadNew([&](std::string_view line) -> Result<bool> {
        taken.emplace_back(line);
        return line == "answer";
    }));
    EXPECT_EQ(taken, (std::vector<std::string>{"one", "answer"}));
    EXPECT_EQ(*NewLines(lines), std::vector<std::string>{"later"});
}

TEST(WatchFileLines, ALineOverTheCapIsAnErrorWholeOrNot) {
    TempFolder folder;
    for (const std::string& text : {std::string(100, 'x') + "\n", std::string(100, 'x')}) {
        const fs::path file = folder.Write("watch.json", "");
        WatchFileLines lines(file, 64);
        AppendRaw(file, text);
        auto read = NewLines(lines);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text,
                  "codesys wrote a line of more than 64 bytes to the watch file " + file.string());
    }
}

// An old history costs nothing: it is sparse here, and a reader that took it would take a gibibyte.
TEST(WatchFileLines, TheHistoryBeforeTheReadingPointIsNeverRead) {
    TempFolder folder;
    const fs::path file = folder.Write("watch.json", "{\"message\":\"old\"}\n");
    fs::resize_file(file, std::uintmax_t{1} << 30);
    WatchFileLines lines(file, 1024);
    ASSERT_TRUE(lines.SkipToEnd());
    AppendRaw(file, "\n{\"message\":\"idle\"}\n");
    EXPECT_EQ(*NewLines(lines), std::vector<std::string>{"{\"message\":\"idle\"}"});
}

TEST(WatchFileLines, AnAppendStartsOnAFreshLineAndIsReadFromItsStart) {
    TempFolder folder;
    const fs::path file = folder.Write("watch.json", "{\"writer\":\"codesys\",\"mess");
    WatchFileLines lines(file, 1024);
    ASSERT_TRUE(lines.Append("{\"writer\":\"codegenerator\"}"));
    EXPECT_EQ(ReadAll(file), "{\"writer\":\"codesys\",\"mess\n{\"writer\":\"codegenerator\"}\n");
    AppendRaw(file, "{\"message\":\"idle\"}\n");
    // The torn line stays before the reading point: it is history.
    EXPECT_EQ(*NewLines(lines),
              (std::vector<std::string>{"{\"writer\":\"codegenerator\"}", "{\"message\":\"idle\"}"}));

    ASSERT_TRUE(lines.Append("second"));
    EXPECT_EQ(ReadAll(file).substr(ReadAll(file).size() - 26), "{\"message\":\"idle\"}\nsecond\n");

    // A file that is not there yet is made.
    WatchFileLines fresh(folder.Path() / "new.json", 1024);
    ASSERT_TRUE(fresh.Append("first"));
    EXPECT_EQ(ReadAll(folder.Path() / "new.json"), "first\n");
}

#ifndef _WIN32
// Room for a few bytes more only, as on a full disk: the part that fit is cut away again.
TEST(WatchFileLines, AFailedAppendIsCutBackToTheSizeBefore) {
    TempFolder folder;
    const std::string before = "{\"writer\":\"codesys\",\"message\":\"idle\"}\n";
    const fs::path file = folder.Write("watch.json", before);
    struct rlimit former {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &former), 0);
    const auto former_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = former;
    small.rlim_cur = before.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    WatchFileLines lines(file, 1024);
    auto appended = lines.Append(std::string(100, 'r'));
    setrlimit(RLIMIT_FSIZE, &former);
    std::signal(SIGXFSZ, former_handler);
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error().text.rfind("append to " + file.string() + ": ", 0), 0u)
        << appended.error().text;
    EXPECT_EQ(ReadAll(file), before);
}
#endif

TEST(WatchFileLines, ALinkInThePlaceOfTheWatchFileIsRefused) {
    TempFolder folder;
    const fs::path outside = folder.Write("outside.json", "kept\n");
    const fs::path file = folder.Path() / "watch.json";
    std::error_code code;
    fs::create_symlink(outside, file, code);
    if (code) GTEST_SKIP() << "no symbolic links here: " << code.message();
    WatchFileLines lines(file, 1024);
    auto appended = lines.Append("{\"projectPath\":\"/secret\"}");
    auto skipped = lines.SkipToEnd();
    auto read = NewLines(lines);
    ASSERT_FALSE(appended);
    ASSERT_FALSE(skipped);
    ASSERT_FALSE(read);
    const std::string refused = "open " + file.string() + ": refused, it is a symbolic link";
    for (const Error& error : {appended.error(), skipped.error(), read.error()})
        EXPECT_EQ(error.text, refused);
    EXPECT_EQ(ReadAll(outside), "kept\n");
}

// CODESYS keeps the watch file open for appending while it waits; the service appends its request and
// reads meanwhile, which on Windows works only with sharing modes that allow both.
TEST(WatchFileLines, TheFileIsReadAndAppendedWhileAnotherWriterHoldsItOpen) {
    TempFolder folder;
    const fs::path file = folder.Write("Sim Profile_WatchFile.json", "{\"message\":\"idle\"}\n");
#ifdef _WIN32
    HANDLE other = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
#else
    std::ofstream other(file, std::ios::binary | std::ios::app);
    ASSERT_TRUE(other);
#endif
    WatchFileLines lines(file, 1024);
    ASSERT_TRUE(lines.Append("{\"writer\":\"codegenerator\"}"));
    const std::string answer = "{\"message\":\"export file\"}\n";
#ifdef _WIN32
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(other, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr));
    CloseHandle(other);
#else
    other << answer << std::flush;
#endif
    EXPECT_EQ(*NewLines(lines),
              (std::vector<std::string>{"{\"writer\":\"codegenerator\"}", "{\"message\":\"export file\"}"}));
}

}  // namespace
}  // namespace kodrun::target
