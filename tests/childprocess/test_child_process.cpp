// Programs started for tests: arguments, folder and streams as asked, bounded reads and waits, and an end
// that takes everything the program started with it.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/line_split.hpp"
#include "temp_folder.hpp"
#include "test_program.hpp"

namespace kodrun::test_support {
namespace {

using namespace std::chrono_literals;
using catalogue::test_support::TempFolder;

// Starts a small probe program through TestProgram and checks what arrives at both ends. The
// probe's first argument selects its behaviour; the Probe helper starts it with standard output
// piped and standard error discarded unless a test asks otherwise. A test first checks that the
// start succeeded, then reads the piped streams and waits for the exit code, with a time limit on
// these calls. Further tests interrupt or kill the program, start programs that cannot run, and
// look one up on the path. The last test checks the splitting of a buffer into lines without
// starting anything.
const std::filesystem::path kProbe = KODRUN_PROGRAM_PROBE;
// An upper bound rather than a pause: a read or wait returns as soon as it has its result, so a
// long limit costs time only when something hangs.
constexpr auto kWait = 20s;
#ifdef _WIN32
// What Ctrl+Break's default handler ends a program with.
constexpr int kInterrupted = static_cast<int>(0xC000013AU);
constexpr const char* kSystemProgram = "cmd";
const std::vector<std::string> kSayHi = {"/c", "echo hi"};
// Wine 8 has no Ctrl+Break for a process group, and no console event at all without a console.
bool UnderWine() {
    // Wine's ntdll exports wine_get_version and the one of Windows does not. The module is loaded
    // in every Windows process, so asking for its handle is enough.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}
#else
// A program ended by a signal is reported as 128 plus the signal number, as shells do; SIGINT is
// 2, which gives 130.
constexpr int kInterrupted = 128 + 2;
constexpr const char* kSystemProgram = "sh";
const std::vector<std::string> kSayHi = {"-c", "echo hi"};
// With this answer a failed interrupt is a test failure here and never a skip.
bool UnderWine() {
    return false;
}
#endif

Result<TestProgram> Probe(std::vector<std::string> arguments, Output out = Output::Pipe(),
                          Output err = Output::Discard(), std::filesystem::path dir = {}) {
    return TestProgram::Start({kProbe, std::move(arguments), std::move(dir), std::move(out), std::move(err)});
}

// Every line up to the end of the stream.
std::vector<std::string> Lines(TestProgram& program, Stream stream = Stream::Out) {
    // ReadLine has three outcomes: an error, an empty optional at the end of the stream, or a
    // line. The time limit applies to each line, not to the whole stream.
    std::vector<std::string> lines;
    for (;;) {
        auto line = program.ReadLine(kWait, stream);
        if (!line) {
            // The ASSERT macros need a function returning void, so the failure is recorded by hand
            // and the lines read so far are returned.
            ADD_FAILURE() << line.error().text;
            return lines;
        }
        if (!*line) return lines;
        lines.push_back(std::move(**line));
    }
}

std::string FileText(const std::filesystem::path& file) {
    // Binary mode keeps carriage returns, so the caller decides what to do with them. A file that
    // cannot be opened reads as empty text.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ChildProcess, ArgumentsArriveUnchanged) {
    // What a command line built by hand gets wrong: blanks, quotes, backslashes before quotes, empty
    // arguments, text beyond ASCII.
    const std::vector<std::string> arguments = {
        "plain",           "",           "two words",   "tab\there", "quote\"inside", "\"",
        "back\\slash",     "trailing\\", "two words\\", "\\\"",      "\\\\\"two\\\\", "dir\\sub dir\\",
        "µs, Größe, 温度", "*;|&$(x)",
    };
    // The probe takes the first argument as its mode and prints only those after it, so the mode
    // is missing from the expected lines. An empty argument must arrive as an empty line.
    std::vector<std::string> with_mode = {"args"};
    with_mode.insert(with_mode.end(), arguments.begin(), arguments.end());
    auto program = Probe(with_mode);
    ASSERT_TRUE(program) << program.error().text;
    EXPECT_EQ(Lines(*program), arguments);
    EXPECT_EQ(program->WaitExit(kWait), std::optional<int>(0));
}

TEST(ChildProcess, RunsInTheFolderAsked) {
    TempFolder folder;
    auto program = Probe({"cwd"}, Output::Pipe(), Output::Discard(), folder.Path());
    ASSERT_TRUE(program) << program.error().text;
    const auto lines = Lines(*program);
    ASSERT_EQ(lines.size(), 1u);
    // Compares the folders themselves and not their spelling, as the program may report its folder
    // by another path, for example with a symbolic link resolved.
    EXPECT_TRUE(std::filesystem::equivalent(
        std::filesystem::path(std::u8string(lines[0].begin(), lines[0].end())), folder.Path()))
        << lines[0];
}

TEST(ChildProcess, EachStreamGoesWhereItIsSent) {
    using Kind = Output::Kind;
    const struct {
        Kind out;
        Kind err;
    } cases[] = {
        {Kind::File, Kind::Pipe}, {Kind::Pipe, Kind::File},    {Kind::Discard, Kind::Pipe},
        {Kind::Pipe, Kind::Pipe}, {Kind::Pipe, Kind::Discard}, {Kind::File, Kind::File},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        // A file that exists is emptied first.
        const auto out_file = folder.Write("out.txt", "an earlier run's longer text\n");
        const auto err_file = folder.Write("err.txt", "an earlier run's longer text\n");
        const auto to = [](Kind kind, const std::filesystem::path& file) {
            return kind == Kind::File ? Output::ToFile(file) : Output{kind, {}};
        };
        auto program = Probe({"both"}, to(c.out, out_file), to(c.err, err_file));
        ASSERT_TRUE(program) << program.error().text;
        const struct {
            Stream stream;
            Kind kind;
            std::filesystem::path file;
            std::string line;
        } streams[] = {{Stream::Out, c.out, out_file, "to out"}, {Stream::Err, c.err, err_file, "to err"}};
        for (const auto& s : streams) {
            SCOPED_TRACE(s.line + " " + std::to_string(static_cast<int>(s.kind)));
            if (s.kind == Kind::Pipe) {
                EXPECT_EQ(Lines(*program, s.stream), std::vector<std::string>{s.line});
            } else {
                // Reading a stream that was not piped is an error and not an empty stream.
                EXPECT_FALSE(program->ReadLine(kWait, s.stream));
            }
        }
        // The files are read only after the program has ended, when everything it wrote is in
        // them.
        ASSERT_EQ(program->WaitExit(kWait), std::optional<int>(0));
        for (const auto& s : streams) {
            if (s.kind != Kind::File) continue;
            std::string text = FileText(s.file);
            // On Windows the probe's line breaks reach the file as a carriage return and a line
            // feed.
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            EXPECT_EQ(text, s.line + "\n");
        }
    }
}

TEST(ChildProcess, AFullPipeDoesNotHoldUpTheOther) {
    // Far more than a pipe holds: the program blocks on standard error unless it is drained while the
    // reader waits for standard output.
    constexpr int kLines = 5000;
    // 5000 lines of 101 bytes make 505000 bytes on standard error, all written before "done". That
    // line can therefore arrive only if standard error was drained in the meantime.
    auto program = Probe({"flood", std::to_string(kLines)}, Output::Pipe(), Output::Pipe());
    ASSERT_TRUE(program) << program.error().text;
    auto line = program->ReadLine(kWait);
    ASSERT_TRUE(line) << line.error().text;
    EXPECT_EQ(*line, std::optional<std::string>("done"));
    // What was drained while waiting for the other stream must have been kept, so the full count
    // of lines is still there to read.
    auto flood = program->ReadToEnd(kWait, Stream::Err);
    ASSERT_TRUE(flood) << flood.error().text;
    EXPECT_EQ(std::count(flood->begin(), flood->end(), '\n'), kLines);
    EXPECT_EQ(program->WaitExit(kWait), std::optional<int>(0));
}

TEST(ChildProcess, WaitsAreBounded) {
    auto program = Probe({"wait"});
    ASSERT_TRUE(program) << program.error().text;
    // Seeing "ready" proves that the probe has started and has nothing more to write, so the short
    // waits below can only run out.
    auto ready = program->ReadLine(kWait);
    ASSERT_TRUE(ready) << ready.error().text;
    EXPECT_EQ(*ready, std::optional<std::string>("ready"));

    auto nothing = program->ReadLine(50ms);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().kind, ErrorKind::Timeout);
    EXPECT_FALSE(program->ReadToEnd(50ms));
    // An exit that has not happened yet is an empty optional, while a read that runs out of time
    // is an error. Neither may end the program, which the next check confirms.
    EXPECT_EQ(program->WaitExit(50ms), std::nullopt);
    EXPECT_TRUE(program->Running());
}

TEST(ChildProcess, AnInterruptEndsTheProgram) {
    auto program = Probe({"wait"});
    ASSERT_TRUE(program) << program.error().text;
    // The interrupt is sent only once the probe is known to be up, so it cannot hit a program that
    // is still starting.
    auto ready = program->ReadLine(kWait);
    ASSERT_TRUE(ready && *ready) << (ready ? "end of output" : ready.error().text);

    auto interrupted = program->Interrupt();
    if (!interrupted && UnderWine())
        GTEST_SKIP() << "this Wine cannot send Ctrl+Break: " << interrupted.error().text;
    ASSERT_TRUE(interrupted) << interrupted.error().text;
    EXPECT_EQ(program->WaitExit(kWait), std::optional<int>(kInterrupted));
    EXPECT_FALSE(program->Running());
    auto end = program->ReadLine(kWait);
    ASSERT_TRUE(end) << end.error().text;
    // The end of the stream is a successful read without a line, unlike the timeout of a program
    // that is still running.
    EXPECT_EQ(*end, std::nullopt);
    // Once the program is gone there is nothing to interrupt, and the call reports that as a
    // failure.
    EXPECT_FALSE(program->Interrupt());
}

TEST(ChildProcess, TheExitCodeComesBack) {
    // 255 is the largest code that POSIX systems pass on, as they keep only the lowest eight bits.
    for (const int code : {0, 1, 3, 42, 255}) {
        auto program = Probe({"exit", std::to_string(code)}, Output::Discard());
        ASSERT_TRUE(program) << program.error().text;
        EXPECT_EQ(program->WaitExit(kWait), std::optional<int>(code));
        EXPECT_FALSE(program->Running());
    }
}

TEST(ChildProcess, KillEndsWhatTheProgramStarted) {
    // The copy the probe starts writes to the same pipe: the pipe ends only once both are gone.
    auto program = Probe({"tree"}, Output::Pipe(), Output::Pipe());
    ASSERT_TRUE(program) << program.error().text;
    std::vector<std::string> lines;
    // One line comes from the probe and one from its copy. They run side by side, so either may
    // arrive first, and the lines are sorted before the comparison.
    for (int i = 0; i < 2; ++i) {
        auto line = program->ReadLine(kWait);
        ASSERT_TRUE(line && *line) << (line ? "end of output" : line.error().text);
        lines.push_back(**line);
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"ready", "started"}));

    program->Kill();
    EXPECT_FALSE(program->Running());
    // The copy holds the write end of the pipe too. If it had survived the kill, the stream would
    // not end and this read would run out of time.
    auto rest = program->ReadToEnd(kWait);
    EXPECT_TRUE(rest) << rest.error().text;
    auto errors = program->ReadToEnd(kWait, Stream::Err);
    ASSERT_TRUE(errors) << errors.error().text;
    // The probe reports a copy it could not start on standard error, so empty text also rules that
    // out.
    EXPECT_EQ(*errors, "");
}

TEST(ChildProcess, WhatCannotStartIsAnError) {
    TempFolder folder;
    const auto missing = folder.Path() / "no-such-program";
    auto program = TestProgram::Start({missing, {}, {}, Output::Discard(), Output::Discard()});
    ASSERT_FALSE(program);
    EXPECT_NE(program.error().text.find(missing.string()), std::string::npos) << program.error().text;

    // Here the program exists but its output file cannot be created, and the error must name that
    // file.
    const auto unwritable = folder.Path() / "no-such-folder" / "out.txt";
    program = Probe({"both"}, Output::ToFile(unwritable));
    ASSERT_FALSE(program);
    EXPECT_NE(program.error().text.find(unwritable.string()), std::string::npos) << program.error().text;
}

TEST(ChildProcess, FindsAndRunsASystemProgramOnPath) {
    const auto found = FindProgram(kSystemProgram);
    ASSERT_TRUE(found.is_absolute()) << found;
    auto program = TestProgram::Start({found, kSayHi, {}, Output::Pipe(), Output::Discard()});
    ASSERT_TRUE(program) << program.error().text;
    EXPECT_EQ(Lines(*program), std::vector<std::string>{"hi"});
    EXPECT_EQ(program->WaitExit(kWait), std::optional<int>(0));

    // A name that is not found gives an empty path and no error, so callers must test for it
    // before starting anything.
    EXPECT_EQ(FindProgram("kodrun-no-such-program"), std::filesystem::path());
    EXPECT_EQ(FindProgram(""), std::filesystem::path());
}

TEST(LineSplit, TakesWholeLinesAndTheRestAtTheEnd) {
    // The flag says that no more data will come. With "a\r\nb" in the buffer, the "b" stays behind
    // while more may follow and is handed out as the last line once the stream has ended.
    const struct {
        std::string written;
        bool ended;
        std::vector<std::string> lines;
        std::string left;
    } cases[] = {
        {"a\nb\n", false, {"a", "b"}, ""},
        {"a\r\nb", false, {"a"}, "b"},
        {"a\r\nb", true, {"a", "b"}, ""},
        {"\n\r\n", false, {"", ""}, ""},
        {"no break yet", false, {}, "no break yet"},
        {"last\r", true, {"last"}, ""},
        {"", true, {}, ""},
    };
    for (const auto& c : cases) {
        // TakeLine removes what it returns from the buffer, so it works on a copy, and what
        // remains is compared with the expected rest.
        std::string buffer = c.written;
        std::vector<std::string> lines;
        while (auto line = TakeLine(buffer, c.ended)) lines.push_back(*line);
        EXPECT_EQ(lines, c.lines) << c.written;
        EXPECT_EQ(buffer, c.left) << c.written;
    }
}

}  // namespace
}  // namespace kodrun::test_support
