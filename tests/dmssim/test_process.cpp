// The executable: its command line, the "listening on" line, and a clean end on SIGINT and SIGTERM.
#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <boost/process.hpp>

#include "common/http_client.hpp"
#include "sim_fixture.hpp"

namespace kodrun::dmssim {
namespace {

namespace bp = boost::process;
using namespace test;

const std::string kExecutable = std::string(KODRUN_BINARY_DIR) + "/kodrunx-dms-sim";
// Bounds the waits for the start, the answer and the end of the process. Reaching it means
// failure, so a generous value does not slow a passing run.
constexpr auto kWait = std::chrono::seconds(20);

// Reads standard output up to the "listening on" line; gives the URL, or empty when the process ended
// or said nothing within the wait (it is then killed).
std::string AwaitListening(bp::child& child, bp::ipstream& out) {
    // getline blocks without a time limit, so it runs on its own thread. The async policy is
    // needed: a deferred task would not be ready at the check below, and the child would be killed
    // at once.
    auto reader = std::async(std::launch::async, [&out] {
        const std::string prefix = "listening on ";
        for (std::string line; std::getline(out, line);) {
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        }
        return std::string();
    });
    // Killing the child closes its end of the pipe, which ends the blocked getline. Without that,
    // get() would wait as long as the child lives.
    if (reader.wait_for(kWait) != std::future_status::ready) child.terminate();
    return reader.get();
}

// Polls rather than child.wait_for, which waits out its whole time for a child that has already ended.
bool AwaitExit(bp::child& child) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    // running() also collects the exit status once the child has ended, which the callers then
    // read through exit_code().
    while (child.running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            child.terminate();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The same file is given to -plant and -save, so the save replaces the plant that was read. Both
// signals go through the full sequence with a new folder and process.
TEST(StandInProcess, EndsCleanlyOnASignalAfterSavingWhatWasSet) {
    for (const int signal_number : {SIGTERM, SIGINT}) {
        TempFolder folder;
        const auto plant = folder / "plant.json";
        ASSERT_TRUE(Plant::Write(plant, kPlant));
        bp::ipstream out;
        bp::child child(kExecutable, "-port", "0", "-plant", plant.string(), "-save", plant.string(), "-log",
                        (folder / "requests.log").string(), bp::std_out > out);
        const std::string url = AwaitListening(child, out);
        // An empty URL, meaning the start failed, stops the test here. The next check makes sure
        // the line names the port in use, not the 0 that was asked for.
        ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
        ASSERT_NE(url, "http://127.0.0.1:0");

        auto answer = HttpPost(url + "/json_data", R"({"set":[{"path":"PLC1:Area:Pump1:Mode","value":7}]})",
                               {{"Content-Type", "application/json"}}, kWait);
        ASSERT_TRUE(answer) << answer.error().text;
        EXPECT_EQ(answer->Body,
                  R"({"set":[{"code":"ok","path":"PLC1:Area:Pump1:Mode","value":7,"type":"int"}]})");

        ASSERT_EQ(::kill(child.id(), signal_number), 0);
        ASSERT_TRUE(AwaitExit(child)) << "no end after signal " << signal_number;
        EXPECT_EQ(child.exit_code(), 0);
        // The reader stopped after the "listening on" line, so this is what was printed later, up
        // to the end of the process. The extra parentheses keep the line from being parsed as a
        // function declaration.
        std::string rest((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rest, "stopped\n");
        auto saved = Plant::Load(plant);
        ASSERT_TRUE(saved) << saved.error().text;
        EXPECT_EQ(saved->Find("PLC1:Area:Pump1:Mode")->Value, 7);
        // Setting a value leaves the point's accType alone: int16 is still there, although the
        // answer gave the type as "int".
        EXPECT_EQ(saved->Find("PLC1:Area:Pump1:Mode")->AccType, "int16");
        EXPECT_EQ(Lines(ReadAll(folder / "requests.log")).size(), 1u);
    }
}

// A bad command line ends with exit code 2, a plant that cannot be loaded with 1. The error is
// searched for within the output, so text around it does not matter.
TEST(StandInProcess, RefusesABadCommandLineOrPlant) {
    TempFolder folder;
    const auto broken = folder / "broken.json";
    ASSERT_TRUE(Plant::Write(broken, "[]"));
    const struct {
        std::vector<std::string> arguments;
        int exit_code;
        std::string error;
    } cases[] = {
        {{"-bogus"}, 2, "unrecognised option '-bogus'"},
        {{"-port", "70000"}, 2, "the argument for option '--port' is invalid"},
        {{"-plant", (folder / "missing.json").string()}, 1, (folder / "missing.json").string()},
        {{"-plant", broken.string()}, 1, "plant file '" + broken.string() + "': not a JSON object"},
    };
    for (const auto& c : cases) {
        bp::ipstream err;
        bp::child child(kExecutable, bp::args(c.arguments), bp::std_out > bp::null, bp::std_err > err);
        // Standard error is read to its end before the wait, since a child that fills the pipe
        // would block on writing and not exit.
        std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(AwaitExit(child));
        EXPECT_EQ(child.exit_code(), c.exit_code) << c.arguments[0];
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace kodrun::dmssim
