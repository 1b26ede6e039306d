// The handshake with a CODESYS process that misbehaves: the stand-in's fault modes, a watch file that is a
// link, and a process left running by a run of the service that was killed.
#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "handshake_harness.hpp"
#include "target/codesys_pid_file.hpp"
#include "target/process_identity.hpp"
#include "test_program.hpp"

namespace kodrun::target {
namespace {

using namespace handshake;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The lines the service wrote, in order.
std::vector<std::string> Requests(const std::vector<std::string>& exchange) {
    std::vector<std::string> requests;
    std::copy_if(exchange.begin(), exchange.end(), std::back_inserter(requests),
                 [](const std::string& entry) { return entry.starts_with("codegenerator "); });
    return requests;
}

const std::vector<std::string> kBothRequests = {"codegenerator generate", "codegenerator import file"};

TEST(HandshakeFaults, AnswersThatArriveTornSplitOrLateStillCompleteTheHandshake) {
    // split: each answer in two parts; torn: torn lines before and after each answer, so the service's
    // next request follows a line without its line feed; late: an early "idle" for an earlier request
    // before each real answer; noid: answers taken by order.
    for (const std::string mode : {"split", "torn", "late", "noid"}) {
        Handshake handshake;
        auto generated = handshake.Generate("Plant", mode);
        ASSERT_FALSE(generated.Error) << mode << ": " << generated.Error->text;
        EXPECT_EQ(Requests(handshake.Exchange("Plant")), kBothRequests) << mode;
        // The merged import is there, which only the answer "export file" brings.
        EXPECT_NE(ReadAll(handshake.Project("Plant") / "cfg/PLCOpenXMLImportApp.xml")
                      .find("creationDateTime=\"2000-01-01T00:00:00\""),
                  std::string::npos)
            << mode;
        const auto warnings = handshake.Progress().OfKind("warning");
        if (mode == "torn") {
            ASSERT_FALSE(warnings.empty());
            EXPECT_EQ(warnings.front().detail.rfind("skipped a line of the watch file " +
                                                        handshake.WatchFileNamed("Plant") +
                                                        " that is no valid record (watch file line: ",
                                                    0),
                      0u)
                << warnings.front().detail;
        } else {
            EXPECT_TRUE(warnings.empty()) << mode << ": " << warnings.front().detail;
        }
    }
}

TEST(HandshakeFaults, AProcessThatStopsAnsweringIsEndedAndTheNextGenerationStartsANewOne) {
    Handshake handshake(Limits(500ms));
    auto hung = handshake.Generate("Plant", "hang");
    ASSERT_TRUE(hung.Error);
    EXPECT_EQ(
        hung.Error->text,
        "no respond from codesys: the watch file did not change for 500ms; the process was still running "
        "and has been ended");
    EXPECT_FALSE(fs::exists(PidFileOf(handshake.WatchFile("Plant"))));

    auto generated = handshake.Generate("Plant");
    ASSERT_FALSE(generated.Error) << generated.Error->text;
    EXPECT_EQ(handshake.Exchange("Plant"), Joined({kStart, {"codegenerator generate"}, kStart, kRound}));
}

// A process that keeps the file changing, by touching it or by writing lines that answer nothing, is
// ended at the request's deadline.
TEST(HandshakeFaults, AFileKeptChangingWithoutAnAnswerEndsAtTheRequestsDeadline) {
    for (const std::string mode : {"touch", "chatter"}) {
        Handshake handshake(Limits(60s, 1500ms));
        auto generated = handshake.Generate("Plant", mode);
        ASSERT_TRUE(generated.Error) << mode;
        EXPECT_EQ(generated.Error->text,
                  "no respond from codesys: no answer to the request 'generate' within 1.5s; the process was "
                  "still running and has been ended")
            << mode;
    }
}

TEST(HandshakeFaults, AnswersThatAreNoRecordsEndWithAnErrorNamingTheWatchFile) {
    {
        Handshake handshake;
        auto generated = handshake.Generate("Plant", "garbage");
        ASSERT_TRUE(generated.Error);
        const std::string start = "codesys wrote a line to the watch file " +
                                  handshake.WatchFileNamed("Plant") +
                                  " that is no valid record (watch file line: [json.exception.parse_error";
        EXPECT_EQ(generated.Error->text.rfind(start, 0), 0u) << generated.Error->text;
    }
    {
        HandshakeSettings settings = Limits(60s);
        settings.LongestAnswerLine = 4096;
        Handshake handshake(settings);
        auto generated = handshake.Generate("Plant", "long");
        ASSERT_TRUE(generated.Error);
        EXPECT_EQ(generated.Error->text, "codesys wrote a line of more than 4096 bytes to the watch file " +
                                             handshake.WatchFileNamed("Plant"));
    }
}

TEST(HandshakeFaults, AWatchFileThatIsALinkIsNeitherWrittenNorRead) {
    Handshake handshake;
    const fs::path outside = handshake.Root().parent_path() / "outside.json";
    std::ofstream(outside, std::ios::binary) << "kept\n";
    fs::create_directories(handshake.WatchFile("Plant").parent_path());
    std::error_code code;
    fs::create_symlink(outside, handshake.WatchFile("Plant"), code);
    if (code) GTEST_SKIP() << "no symbolic links here: " << code.message();
    auto generated = handshake.Generate("Plant", "idle");
    ASSERT_TRUE(generated.Error);
    EXPECT_EQ(generated.Error->text,
              "open " + handshake.WatchFileNamed("Plant") + ": refused, it is a symbolic link");
    EXPECT_EQ(ReadAll(outside), "kept\n");
}

#ifndef _WIN32
constexpr const char* kEarlierRunRoot = "KODRUNX_TEST_EARLIER_RUN_ROOT";

// Run only as the earlier run of the test below: one generation, then killed without any shutdown.
TEST(EarlierRun, DISABLED_GeneratesAndIsKilled) {
    const char* root = std::getenv(kEarlierRunRoot);
    if (!root) GTEST_SKIP() << "the earlier run of AProcessLeftByAKilledRunIsEndedBeforeANewOneStarts";
    Handshake handshake(Limits(60s), ":9020", fs::path(root));
    auto generated = handshake.Generate("Plant");
    if (generated.Error) std::_Exit(3);
    std::raise(SIGKILL);
}

// On Windows the process sits in a job that the killed service's end closes, which ends it too.
TEST(HandshakeFaults, AProcessLeftByAKilledRunIsEndedBeforeANewOneStarts) {
    TempFolder folder;
    const fs::path root = folder.Path() / "proj";
    {
        const test_support::EnvironmentVariable earlier(kEarlierRunRoot, root.string());
        test_support::Launch launch;
        launch.Program = fs::read_symlink("/proc/self/exe");
        launch.Arguments = {"--gtest_filter=EarlierRun.DISABLED_GeneratesAndIsKilled",
                            "--gtest_also_run_disabled_tests"};
        auto run = test_support::TestProgram::Start(launch);
        ASSERT_TRUE(run) << run.error().text;
        ASSERT_EQ(run->WaitExit(120s), std::optional<int>(128 + SIGKILL));
    }
    const fs::path watch_file = root / "Plant/cfg/Sim Profile_WatchFile.json";
    auto recorded = ReadPidFile(PidFileOf(watch_file));
    ASSERT_TRUE(recorded && *recorded) << (recorded ? "no pid file" : recorded.error().text);
    const ProcessIdentity orphan = **recorded;
    auto before = IdentityOf(orphan.Pid);
    ASSERT_TRUE(before) << "the earlier run's process is running";
    ASSERT_EQ(before->Program, orphan.Program);

    Handshake restarted(Limits(60s), ":9020", root);
    auto generated = restarted.Generate("Plant");
    auto now = IdentityOf(orphan.Pid);
    const bool orphan_runs = now && *now == orphan;
    if (orphan_runs) EndProcessOf(orphan, 2s);
    ASSERT_FALSE(generated.Error) << generated.Error->text;
    EXPECT_FALSE(orphan_runs);
    // One answer to each request: no second process served the file.
    EXPECT_EQ(restarted.Exchange("Plant"), Joined({kStart, kRound, kStart, kRound}));
    const auto warns = restarted.Progress().OfKind("warn");
    EXPECT_TRUE(std::any_of(warns.begin(), warns.end(), [&](const ProgressRecorder::Entry& entry) {
        return entry.text.starts_with("ended codesys process " + std::to_string(orphan.Pid) + " ");
    }));
}
#endif

}  // namespace
}  // namespace kodrun::target
