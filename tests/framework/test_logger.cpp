/*
 * Exercises the logging code from the choice of a file name to the bytes on disk: level filtering,
 * the exact JSON line, rotation and pruning, concurrent writers and the capture of std::clog.
 * Tests write through a Logger or a bare RotatingFileSink, then read the files back while the
 * writer is still open, so they also rely on lines reaching the file without a close. The clock
 * and the program name are process-wide; tests set them before they log or build names, and the
 * fixture's TearDown resets them.
 */
#include "framework/logger.hpp"

#include <spdlog/pattern_formatter.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <nlohmann/json.hpp>

#include "common/clock.hpp"
#include "common/time_text.hpp"
#include "framework/logger_file_name.hpp"
#include "framework/logger_json_formatter.hpp"
#include "framework/rotating_file_sink.hpp"

namespace kodrun::framework {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary mode keeps a carriage return in the line, so a wrong line end shows up in a comparison.
// The final newline adds no empty entry, and a file that cannot be opened gives an empty list.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Returns bare names, sorted because directory_iterator promises no order. It lists one level only
// and throws if the folder does not exist.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

// A fresh folder per test; the process clock and program name are put back afterwards.
class LoggerTest : public ::testing::Test {
  protected:
    // Leaves the folder absent, so the code under test has to make it. The random number keeps two
    // runs of the same test apart.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("kodrun_logger_" + std::string(info->name()) + "_" +
                                               std::to_string(std::random_device{}()));
        fs::remove_all(folder_);
    }
    void TearDown() override {
        // Tests pass the address of a FixedClock on their own stack, which is gone by now, so the
        // pointer must not stay set for the next test.
        SetClock(nullptr);
        SetProgramPath("kodrunx");
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

// A path that contains ".log" is used as it stands. Otherwise the program's base name, cut at its
// first dot, and ".log" are appended to the path, so "./my.tool.exe" with an empty path gives
// "my.log".
TEST_F(LoggerTest, FileNameComesFromThePathOrTheProgramName) {
    struct Case {
        const char* program;
        const char* path;
        const char* file;
    } cases[] = {
        {"/opt/bin/service.exe", "", "service.log"},
        {"/opt/bin/service.exe", "logs/", "logs/service.log"},
        {"/opt/bin/service.exe", "logs", "logsservice.log"},  // no separator is added
        {"/opt/bin/service.exe", "/var/log/own.log", "/var/log/own.log"},
        {"/opt/bin/service.exe", "dir.logs/x", "dir.logs/x"},  // ".log" anywhere
        {"kodrunx", "", "kodrunx.log"},
        {"./my.tool.exe", "", "my.log"},
    };
    for (const auto& c : cases) {
        SetProgramPath(c.program);
        EXPECT_EQ(LogFileName(c.path), c.file) << c.program << " / " << c.path;
    }
}

// Text that is not recognised, the empty one included, lets everything from debug upwards through.
// LogLevel still returns the text as it was given, so "bogus" comes back as "bogus".
TEST_F(LoggerTest, LevelTextSelectsTheLowestLevelWritten) {
    struct Case {
        const char* level_text;
        std::set<std::string> written;
    } cases[] = {
        {"debug", {"debug", "info", "warn", "error"}},
        {"warn", {"debug", "info", "warn", "error"}},  // only "warning" selects warn
        {"", {"debug", "info", "warn", "error"}},
        {"bogus", {"debug", "info", "warn", "error"}},
        {"info", {"info", "warn", "error"}},
        {"warning", {"warn", "error"}},
        {"error", {"error"}},
    };
    for (const auto& c : cases) {
        // One file per level text, so lines of an earlier round cannot count for a later one.
        fs::path file = folder_ / (std::string("level_") + c.level_text + ".log");
        auto logger = Logger::NewLogger(file.string(), c.level_text, 10, 3, 28);
        ASSERT_TRUE(logger) << logger.error().text;
        EXPECT_EQ((*logger)->LogLevel(), c.level_text);
        (*logger)->Debug("d");
        (*logger)->Info("i");
        (*logger)->Warn("w");
        (*logger)->Error("e");
        std::set<std::string> written;
        for (const auto& line : ReadLines(file)) written.insert(nlohmann::json::parse(line)["level"]);
        EXPECT_EQ(written, c.written) << "level text '" << c.level_text << "'";
    }
}

// Compares raw text instead of parsed JSON, since parsing would hide the key order and the way
// characters were escaped.
TEST_F(LoggerTest, LineHoldsExactlyTheFourKeysInOrder) {
    FixedClock fixed(std::chrono::system_clock::time_point(1766270975123ms));
    SetClock(&fixed);
    fs::path file = folder_ / "nested" / "deeper" / "shape.log";
    auto logger = Logger::NewLogger(file.string(), "debug", 10, 3, 28);
    ASSERT_TRUE(logger);
    EXPECT_EQ((*logger)->FileName(), file.string());
    EXPECT_FALSE(fs::exists(file)) << "the file appears with the first line, not before";

    // The Warn call must stay directly below this line, because its own line number is part of the
    // expected caller text.
    int line = __LINE__ + 1;
    (*logger)->Warn("say \"hi\"\n\tback\\slash \x01 {} µs \xff");
    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 1u);
    std::string expected = R"({"level":"warn","timestamp":")" + FormatLogTimestamp(fixed.Now()) +
                           R"(","caller":"framework/test_logger.cpp:)" + std::to_string(line) +
                           R"(","msg":"say \"hi\"\n\tback\\slash \u0001 {} µs �"})";
    EXPECT_EQ(lines[0], expected);
}

// The text starts after the second separator from the end, whether slash or backslash, and keeps
// the separator it finds. A path with fewer than two separators stays whole.
TEST(LoggerCaller, KeepsTheLastFolderAndTheFileName) {
    EXPECT_EQ(CallerText("/home/builder/kodrunx/src/framework/event_server.cpp", 12),
              "framework/event_server.cpp:12");
    EXPECT_EQ(CallerText("C:\\build\\src\\service\\startup.cpp", 3), "service\\startup.cpp:3");
    EXPECT_EQ(CallerText("service/startup.cpp", 4), "service/startup.cpp:4");
    EXPECT_EQ(CallerText("startup.cpp", 5), "startup.cpp:5");
}

// The sink alone, with a byte limit small enough to rotate often and lines of exactly 100 bytes.
class RotationTest : public LoggerTest {
  protected:
    // 99 characters plus the line end make the 100 bytes. The temporary logger has no flush level
    // set, so reading the file straight afterwards works only if the sink itself passes each line
    // on.
    void Log(const std::shared_ptr<RotatingFileSink>& sink, char fill) {
        spdlog::logger logger("rotation", sink);
        logger.log(spdlog::level::info, std::string(99, fill));
    }
    std::shared_ptr<RotatingFileSink> MakeSink(RotationLimits limits) {
        auto sink = std::make_shared<RotatingFileSink>(file_, limits);
        // The line end of the service's own formatter, not the platform's ("\r\n" on Windows).
        sink->set_formatter(
            std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, "\n"));
        return sink;
    }
    // Each test sets this before MakeSink; it cannot be initialised here because folder_ is only
    // known once SetUp has run.
    fs::path file_ = "unset";
};

TEST_F(RotationTest, RotatesBySizeAndPrunesByCountThenAge) {
    file_ = folder_ / "service.log";
    auto t0 = std::chrono::system_clock::time_point(1766270975000ms);
    FixedClock clock(t0);
    SetClock(&clock);
    // The limits are bytes per file, number of backups kept and their age in days.
    auto sink = MakeSink({250, 3, 28});

    Log(sink, 'a');
    Log(sink, 'b');
    clock.Set(t0 + 1s);
    Log(sink, 'c');  // 300 bytes would pass the limit: a and b move aside
    // A backup is named after the moment of rotation: a and b were written at t0, but the name
    // says one second later.
    fs::path first_backup = BackupFileName(file_, t0 + 1s);
    EXPECT_EQ(first_backup.filename(), "service-2025-12-20T22-49-36.000.log");
    EXPECT_EQ(ReadLines(first_backup),
              (std::vector<std::string>{std::string(99, 'a'), std::string(99, 'b')}));
    EXPECT_EQ(ReadLines(file_), (std::vector<std::string>{std::string(99, 'c')}));

    // Neither name reads as a backup of service.log, so pruning must leave both alone and not
    // count them among the three.
    std::ofstream(folder_ / "unrelated.txt") << "x";
    std::ofstream(folder_ / "service-notatime.log") << "x";
    // Each round starts with one line in the file. The d line makes 200 bytes and e would make
    // 300, so e triggers the rotation and begins the new file.
    for (int i = 2; i <= 4; ++i) {
        clock.Set(t0 + std::chrono::seconds(i));
        Log(sink, 'd');
        Log(sink, 'e');  // each second pair rotates once
    }
    // Backups at +1 s to +4 s were made; only the newest three remain.
    EXPECT_EQ(FilesIn(folder_),
              (std::vector<fs::path>{BackupFileName(file_, t0 + 2s).filename(),
                                     BackupFileName(file_, t0 + 3s).filename(),
                                     BackupFileName(file_, t0 + 4s).filename(), "service-notatime.log",
                                     "service.log", "unrelated.txt"}));

    // The g line rotates. The count limit alone would keep the new backup, +4 s and +3 s; the age
    // limit, which now reaches back to t0 + 3.5 s, removes +3 s too.
    clock.Set(t0 + std::chrono::days(28) + 3500ms);  // +3 s is now older than 28 days, +4 s is not
    Log(sink, 'f');
    Log(sink, 'g');
    EXPECT_EQ(FilesIn(folder_),
              (std::vector<fs::path>{BackupFileName(file_, t0 + 4s).filename(),
                                     BackupFileName(file_, t0 + std::chrono::days(28) + 3500ms).filename(),
                                     "service-notatime.log", "service.log", "unrelated.txt"}));
}

TEST_F(RotationTest, ExistingFileIsContinuedAndAnOversizedLineStaysWhole) {
    file_ = folder_ / "app";  // no extension: the time goes at the end
    // An ofstream creates no folders, so this must come before the file is planted.
    fs::create_directories(folder_);
    std::ofstream(file_, std::ios::binary) << std::string(99, 'x') << "\n";
    // A zero count does not mean "keep none": both backups made below are still there at the end.
    auto sink = MakeSink({250, 0, 0});
    // The 100 bytes already in the file count towards the limit; with this line it holds 200 and
    // need not rotate.
    Log(sink, 'a');
    EXPECT_EQ(ReadLines(file_).size(), 2u);

    spdlog::logger logger("rotation", sink);
    // This line takes 1001 bytes, more than a file may hold, so the sink rotates first and then
    // writes it unsplit. The b line finds the limit passed and rotates again, which leaves x with
    // a, z alone, and b in the live file.
    logger.log(spdlog::level::info, std::string(1000, 'z'));
    EXPECT_EQ(ReadLines(file_), (std::vector<std::string>{std::string(1000, 'z')}));
    Log(sink, 'b');
    EXPECT_EQ(ReadLines(file_), (std::vector<std::string>{std::string(99, 'b')}));
    EXPECT_EQ(FilesIn(folder_).size(), 3u);
}

TEST(BackupNames, TimeReadsBackOnlyFromItsOwnShape) {
    fs::path file = "logs/service.log";
    auto at = std::chrono::system_clock::time_point(1766270975123ms);
    EXPECT_EQ(BackupTime(file, BackupFileName(file, at)), at);
    // In order: the live file itself, no milliseconds, another base name, month 13, another
    // extension, and colons in the time. Pruning can only tell its own backups from other files if
    // such names give no time.
    for (const char* other :
         {"logs/service.log", "logs/service-2025-12-20T22-49-35.log",
          "logs/other-2025-12-20T22-49-35.123.log", "logs/service-2025-13-20T22-49-35.123.log",
          "logs/service-2025-12-20T22-49-35.123.txt", "logs/service-2025-12-20T22:49:35.123.log"}) {
        EXPECT_FALSE(BackupTime(file, other)) << other;
    }
}

TEST_F(LoggerTest, ManyThreadsWriteWholeLinesAcrossRotations) {
    // The zeros keep every backup; pruning would delete lines that are counted below.
    auto sink = std::make_shared<RotatingFileSink>(folder_ / "busy.log", RotationLimits{64 * 1024, 0, 0});
    sink->set_formatter(std::make_unique<JsonLineFormatter>());
    auto logger = std::make_shared<spdlog::logger>("busy", sink);
    constexpr int kThreads = 6, kLines = 2000;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        writers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                // Writer and line number make each message unique. The 0 to 96 dots vary the
                // length, so lines meet the size limit at different offsets.
                logger->log(
                    spdlog::source_loc{__FILE__, __LINE__, ""}, spdlog::level::info,
                    fmt::format("writer {} line {} {}", t, i, std::string(static_cast<size_t>(i % 97), '.')));
            }
        });
    }
    for (auto& writer : writers) writer.join();
    std::set<std::string> messages;
    for (const auto& name : FilesIn(folder_)) {
        for (const auto& line : ReadLines(folder_ / name)) {
            auto parsed = nlohmann::ordered_json::parse(line);  // a torn line would not parse
            ASSERT_EQ(parsed.size(), 4u);
            messages.insert(parsed["msg"].get<std::string>());
        }
    }
    // 6 writers times 2000 lines give 12000 different messages, so a smaller set means that lines
    // were lost.
    EXPECT_EQ(messages.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_GT(FilesIn(folder_).size(), 2u) << "the test meant to rotate";
}

// Pieces written with several << calls join into one entry, which ends at a newline or a flush.
// The std::endl after "lines" does both and still adds no empty entry.
TEST_F(LoggerTest, RedirectStdTurnsClogLinesIntoInfoEntries) {
    auto logger = Logger::NewLogger((folder_ / "std.log").string(), "info", 10, 3, 28);
    ASSERT_TRUE(logger);
    std::streambuf* before = std::clog.rdbuf();
    auto undo = (*logger)->RedirectStd();
    std::clog << "listening on " << 8080 << "\n";
    std::clog << "partial" << std::flush;
    std::clog << "two\nlines" << std::endl;
    // std::clog belongs to the whole process, so the old buffer has to come back before the test
    // ends. The second call checks that undoing twice changes nothing more.
    undo();
    undo();
    EXPECT_EQ(std::clog.rdbuf(), before);

    std::vector<std::string> messages;
    for (const auto& line : ReadLines(folder_ / "std.log")) {
        auto parsed = nlohmann::json::parse(line);
        EXPECT_EQ(parsed["level"], "info");
        messages.push_back(parsed["msg"]);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"listening on 8080", "partial", "two", "lines"}));
}

}  // namespace
}  // namespace kodrun::framework
