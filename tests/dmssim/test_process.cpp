// The executable: its command line, the "listening on" line, and a clean end on SIGINT and SIGTERM.
#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "common/http_client.hpp"
#include "sim_fixture.hpp"
#include "test_program.hpp"
#include "under_wine.hpp"

namespace kodrun::dmssim {
namespace {

using namespace test;
using test_support::Output;
using test_support::Stream;
using test_support::TestProgram;

const std::string kExecutable = std::string(KODRUN_BINARY_DIR) + "/kodrunx-dms-sim";
// Bounds each single wait, not a whole test: one pass through the signal test waits several times.
constexpr auto kWait = std::chrono::seconds(20);

// The empty third member is the folder to start in, which these tests leave unset; they pass full
// paths for their files instead.
Result<TestProgram> StartStandIn(std::vector<std::string> arguments, Output out, Output err) {
    return TestProgram::Start({kExecutable, std::move(arguments), {}, std::move(out), std::move(err)});
}

// Reads standard output up to the "listening on" line; gives the URL, or empty when the output ended or
// no such line came within the wait.
std::string AwaitListening(TestProgram& program) {
    const std::string prefix = "listening on ";
    // Fixed once before the loop, so other lines printed first use up the same 20 seconds instead
    // of starting them again.
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Past the deadline the difference is negative; the clamp turns it into a wait of zero.
        auto line = program.ReadLine(std::max(left, std::chrono::milliseconds(0)));
        // Two levels are checked: a failed read has no result, and a result without a line means
        // the output ended. Both become "", which the caller's check of the URL prefix then
        // reports.
        if (!line || !*line) return "";
        if ((*line)->rfind(prefix, 0) == 0) return (*line)->substr(prefix.size());
    }
}

TEST(StandInProcess, EndsCleanlyOnASignalAfterSavingWhatWasSet) {
    const struct {
        const char* name;
        std::function<bool(TestProgram&)> stop;
    } stops[] = {
#ifndef _WIN32
        {"SIGTERM",
         [](TestProgram& program) { return ::kill(static_cast<pid_t>(program.Id()), SIGTERM) == 0; }},
#endif
        {"interrupt", [](TestProgram& program) { return program.Interrupt().has_value(); }},
    };
    if (test_support::UnderWine()) GTEST_SKIP() << test_support::kNoConsoleEvents;
    for (const auto& stop : stops) {
        // A new folder for each way of stopping, so the second pass does not start from the 7
        // saved by the first, and its log holds its own request alone.
        TempFolder folder;
        const auto plant = folder / "plant.json";
        ASSERT_TRUE(Plant::Write(plant, kPlant));
        // The plant is loaded from and saved to the same file, so the Load at the end sees what
        // the set wrote over the starting plant.
        auto program = StartStandIn({"-port", "0", "-plant", plant.string(), "-save", plant.string(), "-log",
                                     (folder / "requests.log").string()},
                                    Output::Pipe(), Output::Inherit());
        ASSERT_TRUE(program) << program.error().text;
        const std::string url = AwaitListening(*program);
        ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
        // Port 0 asks for a free port; the line must show the one really bound, since the request
        // below is sent to it.
        ASSERT_NE(url, "http://127.0.0.1:0");

        auto answer = HttpPost(url + "/json_data", R"({"set":[{"path":"PLC1:Area:Pump1:Mode","value":7}]})",
                               {{"Content-Type", "application/json"}}, kWait);
        ASSERT_TRUE(answer) << answer.error().text;
        EXPECT_EQ(answer->Body,
                  R"({"set":[{"code":"ok","path":"PLC1:Area:Pump1:Mode","value":7,"type":"int"}]})");

        ASSERT_TRUE(stop.stop(*program)) << stop.name;
        ASSERT_EQ(program->WaitExit(kWait), std::optional<int>(0)) << "no clean end after " << stop.name;
        // Then only its last line.
        auto last = program->ReadLine(kWait);
        ASSERT_TRUE(last) << last.error().text;
        // AwaitListening has consumed everything up to the URL line, so this also proves that
        // serving the request printed nothing to standard output.
        EXPECT_EQ(*last, std::optional<std::string>("stopped"));
        auto end = program->ReadLine(kWait);
        ASSERT_TRUE(end) << end.error().text;
        EXPECT_EQ(*end, std::nullopt);
        auto saved = Plant::Load(plant);
        ASSERT_TRUE(saved) << saved.error().text;
        EXPECT_EQ(saved->Find("PLC1:Area:Pump1:Mode")->Value, 7);
        // The answer calls the type "int", while the saved plant must keep its own "int16"; saving
        // a value must not rewrite the type.
        EXPECT_EQ(saved->Find("PLC1:Area:Pump1:Mode")->AccType, "int16");
        EXPECT_EQ(Lines(ReadAll(folder / "requests.log")).size(), 1u);
    }
}

TEST(StandInProcess, RefusesABadCommandLineOrPlant) {
    TempFolder folder;
    const auto broken = folder / "broken.json";
    // Valid JSON, but an array: it gets past the parser and reaches the check for an object.
    ASSERT_TRUE(Plant::Write(broken, "[]"));
    const struct {
        std::vector<std::string> arguments;
        // 2 stands for a command line that cannot be read, 1 for a plant file that cannot be
        // loaded.
        int exit_code;
        std::string error;
    } cases[] = {
        {{"-bogus"}, 2, "unrecognised option '-bogus'"},
        {{"-port", "70000"}, 2, "the argument ('70000') for option '--port' is invalid"},
        {{"-plant", (folder / "missing.json").string()}, 1, (folder / "missing.json").string()},
        {{"-plant", broken.string()}, 1, "plant file '" + broken.string() + "': not a JSON object"},
    };
    for (const auto& c : cases) {
        auto program = StartStandIn(c.arguments, Output::Discard(), Output::Pipe());
        ASSERT_TRUE(program) << program.error().text;
        // Standard error is drained before the exit is awaited; in the other order a child blocked
        // on a full pipe would never end.
        auto text = program->ReadToEnd(kWait, Stream::Err);
        ASSERT_TRUE(text) << text.error().text;
        EXPECT_EQ(program->WaitExit(kWait), std::optional<int>(c.exit_code)) << c.arguments[0];
        EXPECT_NE(text->find(c.error), std::string::npos) << *text;
    }
}

}  // namespace
}  // namespace kodrun::dmssim
