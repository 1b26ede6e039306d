// The whole handshake against the CODESYS stand-in, which KODRUNX_CODESYS_SIM_MODE steers.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "handshake_harness.hpp"
#include "test_program.hpp"

namespace kodrun::target {
namespace {

using namespace handshake;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

#ifndef _WIN32
// As in the service, which blocks them in all its threads: the processes it starts must not inherit that.
class InterruptSignalsBlocked {
  public:
    // The mask in force before is kept in former_, so a signal the caller had already blocked
    // stays blocked afterwards. pthread_sigmask changes the calling thread only, but threads it
    // creates from here on start with a copy of the mask.
    InterruptSignalsBlocked() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, &former_);
    }
    // SIG_SETMASK puts back the whole former mask, where SIG_UNBLOCK would also open signals that
    // were blocked before. A SIGINT or SIGTERM left pending meanwhile can be delivered at this
    // point.
    ~InterruptSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &former_, nullptr); }

  private:
    sigset_t signals_{};
    sigset_t former_{};
};
#endif

TEST(Handshake, OneProcessPerProjectAndProfileAcrossGenerations) {
#ifndef _WIN32
    // Declared before the Handshake, so the mask is set while that object is built and used, and
    // is restored only after its destructor has run.
    const InterruptSignalsBlocked blocked;
#endif
    Handshake handshake;
    // Both rounds use one Handshake and one project, so the second meets whatever the first left
    // running. The exchange checked below must then hold one kStart followed by two kRound.
    for (int round = 0; round < 2; ++round) {
        auto generated = handshake.Generate("Plant");
        ASSERT_FALSE(generated.Error) << generated.Error->text;
        EXPECT_EQ(generated.Text, "Generate type: 'DemoControl S' on platform: 'CODESYS', tasks count: '3'");
    }
    // The second generation went to the running process: no second start, no second "idle" first.
    EXPECT_EQ(handshake.Exchange("Plant"), Joined({kStart, kRound, kRound}));

    // Another project with the same profile gets a process that watches its own watch file.
    auto other = handshake.Generate("Other");
    ASSERT_FALSE(other.Error) << other.Error->text;
    EXPECT_EQ(handshake.Exchange("Other"), Joined({kStart, kRound}));
    // The record holds the path as UTF-8 text. Converting it and comparing paths instead of
    // strings keeps a different separator from failing the test.
    EXPECT_EQ(PathFromUtf8(handshake.FirstLine("Other")["watchFile"].get<std::string>()),
              handshake.WatchFile("Other"));

    // What the processes print is logged, and the service ends them when it shuts down.
    handshake.Handler().Shutdown();
    std::vector<std::string> infos;
    for (const auto& entry : handshake.Progress().OfKind("info")) infos.push_back(entry.text);
    const std::string ended = "codesys profile \"Sim Profile\" ended with exit code " +
                              std::to_string(test_support::kEndedByServiceExitCode);
    // Plant and Other each had a process under the same profile name, so this line can occur more
    // than once. The test asks for at least one.
    EXPECT_NE(std::count(infos.begin(), infos.end(), ended), 0) << ::testing::PrintToString(infos);
    EXPECT_NE(std::find_if(infos.begin(), infos.end(),
                           [](const std::string& info) {
                               // rfind with position 0 tries the start of the text only, which
                               // makes it a prefix test. The rest of the printed line may vary.
                               return info.rfind("codesys: kodrunx-codesys-sim: profile \"Sim Profile\"",
                                                 0) == 0;
                           }),
              infos.end());
    // Nothing starts after that.
    auto late = handshake.Generate("Late");
    ASSERT_TRUE(late.Error);
    EXPECT_EQ(late.Error->text, "the service is shutting down: codesys is not started");

    const auto states = handshake.Progress().OfKind("state");
    ASSERT_FALSE(states.empty());
    // The whole entry is compared, so the third member must be empty too.
    EXPECT_EQ(states.front(), (ProgressRecorder::Entry{"state", "starting codesys: Sim Profile", ""}));
}

TEST(Handshake, ADifferingExportIsMergedIntoTheImportAndAnEqualOneIsNot) {
    Handshake handshake;
    auto merged = handshake.Generate("Plant");
    ASSERT_FALSE(merged.Error) << merged.Error->text;
    const std::string imported = ReadAll(handshake.Project("Plant") / "cfg/PLCOpenXMLImportApp.xml");
    // The export's own header stays; the generated application is still all there.
    EXPECT_NE(imported.find("creationDateTime=\"2000-01-01T00:00:00\""), std::string::npos) << imported;
    // The time stamp comes from the export and this resource from the generated application. Only
    // a merge of the two satisfies both searches.
    EXPECT_NE(imported.find("<resource name=\"App1\""), std::string::npos) << imported;
    // The declaration must be the very first bytes, with a single line feed before the root
    // element. A byte order mark or a carriage return would fail here.
    EXPECT_TRUE(imported.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project"));

    auto equal = handshake.Generate("Same", "copy");
    ASSERT_FALSE(equal.Error) << equal.Error->text;
    // The exchange stops at the answer "export file". An export equal to the generated file causes
    // no "import file" request, and the comparison below shows that the file keeps its exact
    // content.
    EXPECT_EQ(handshake.Exchange("Same"),
              Joined({kStart, {"codegenerator generate", "codesys-sim export file"}}));
    EXPECT_EQ(ReadAll(handshake.Project("Same") / "cfg/PLCOpenXMLImportApp.xml"), Fixture());

    auto nothing = handshake.Generate("Idle", "idle");
    ASSERT_FALSE(nothing.Error) << nothing.Error->text;
    // The answer "idle" to the generate request completes the handshake at once, as there is no
    // export to compare or merge.
    EXPECT_EQ(handshake.Exchange("Idle"), Joined({kStart, {"codegenerator generate", "codesys-sim idle"}}));
}

TEST(Handshake, FailuresEndTheHandshakeWithTheirText) {
    struct Case {
        std::string mode;
        std::chrono::milliseconds limit;
        std::string error;
    };
    // The limit is how long the watch file may stay unchanged. Only the "silent" row is meant to
    // reach it, so 300ms keeps that row short, while the other rows get limits far above what they
    // need.
    const Case cases[] = {
        {"error", 60s, "simulated failure on 'generate'"},
        {"empty-error", 60s, "codesys reported an error without a message"},
        // Ends as soon as the process has ended, long before the limit.
        {"exit", 300s, "error: wrong python file path or fatal error"},
        {"silent", 300ms,
         "no respond from codesys: the watch file did not change for 300ms; the process was still running "
         "and "
         "has been ended"},
    };
    for (const Case& c : cases) {
        // Each row gets its own Handshake, because the limit is given at construction and a
        // process that failed in one mode must not serve the next.
        Handshake handshake(Limits(c.limit));
        auto generated = handshake.Generate("Plant", c.mode);
        ASSERT_TRUE(generated.Error) << c.mode;
        EXPECT_EQ(generated.Error->text, c.error) << c.mode;
        // The describing text is filled in on failure as well, so a caller can show it beside the
        // error.
        EXPECT_EQ(generated.Text, "Generate type: 'DemoControl S' on platform: 'CODESYS', tasks count: '3'");
    }
}

TEST(Handshake, AProcessThatEndedIsReplacedAtTheNextGeneration) {
    Handshake handshake;
    auto crashed = handshake.Generate("Plant", "exit");
    ASSERT_TRUE(crashed.Error);
    EXPECT_EQ(crashed.Error->text, "error: wrong python file path or fatal error");
    auto generated = handshake.Generate("Plant");
    ASSERT_FALSE(generated.Error) << generated.Error->text;
    // The failed attempt leaves no entry of its own in the exchange. One start and one full round
    // are all that is seen, both from the replacement process.
    EXPECT_EQ(handshake.Exchange("Plant"), Joined({kStart, kRound}));
}

TEST(Handshake, TheScriptGetsAnAddressWithItsHost) {
    // An address without a host, such as ":9020", is completed with 127.0.0.1. One that names its
    // host is passed on unchanged.
    const std::pair<std::string, std::string> cases[] = {{":9020", "127.0.0.1:9020"},
                                                         {"10.1.2.3:8080", "10.1.2.3:8080"}};
    for (const auto& [url, address] : cases) {
        Handshake handshake(Limits(60s), url);
        auto generated = handshake.Generate("Plant", "idle");
        ASSERT_FALSE(generated.Error) << generated.Error->text;
        EXPECT_EQ(handshake.FirstLine("Plant")["address"], address) << url;
    }
}

TEST(Handshake, ProjectNamesReachTheProcessUnchangedAndNoShellActsOnThem) {
    const fs::path here = fs::current_path();
    // A shell that acted on a name would leave traces: "> d" in the name below would create a file
    // called d. The working directory is therefore listed before and after, and the project
    // folders are compared with exact sets.
    const std::set<std::string> here_before = Entries(here);
#ifdef _WIN32
    // The command interpreter starts CODESYS there: a name it would act on is refused before it starts.
    {
        Handshake handshake;
        auto refused = handshake.Generate("a&b", "idle");
        ASSERT_TRUE(refused.Error);
        EXPECT_NE(refused.Error->text.find("which cannot be passed to the command interpreter"),
                  std::string::npos)
            << refused.Error->text;
    }
    // Windows allows no quotes, pipes or angle brackets in file names, so this set uses other
    // special characters. The two umlauts also test the conversion to and from UTF-8.
    const char* const projects[] = {"Plant A", "$HOME; `x` K\u00e4se (S\u00fcd)"};
#else
    // A POSIX file name may hold anything but a slash and a null byte, so both kinds of quotes, a
    // variable, a pipe, redirections and backticks fit into one name.
    const char* const projects[] = {"Plant A", "it's \"$HOME\"; a&b | c > d < e `x`"};
#endif
    for (const std::string project : projects) {
        Handshake handshake;
        auto generated = handshake.Generate(project, "idle");
        ASSERT_FALSE(generated.Error) << project << ": " << generated.Error->text;
        const auto ready = handshake.FirstLine(project);
        EXPECT_EQ(PathFromUtf8(ready["watchFile"].get<std::string>()), handshake.WatchFile(project));
        EXPECT_EQ(PathFromUtf8(ready["projectRoot"].get<std::string>()), handshake.Root());
        EXPECT_EQ(ready["profile"], "Sim Profile");
        EXPECT_EQ(ready["script"], "../cfg/KodrunX/codesysFileWatcher/codesys_filewatcher.py");
        EXPECT_EQ(Entries(handshake.Root()), std::set<std::string>{project});
        EXPECT_EQ(Entries(handshake.Project(project)), std::set<std::string>{"cfg"});
        // The pid file is expected because the Handshake is still alive and its process has not
        // been ended. An exact set also catches temporary files left behind.
        EXPECT_EQ(Entries(handshake.Project(project) / "cfg"),
                  (std::set<std::string>{"PLCOpenXMLImportApp.xml", "Sim Profile_WatchFile.json",
                                         "Sim Profile_WatchFile.pid"}));
    }
    EXPECT_EQ(Entries(here), here_before);
}

}  // namespace
}  // namespace kodrun::target
