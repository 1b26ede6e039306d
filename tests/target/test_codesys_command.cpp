#include <gtest/gtest.h>

#include "kodrunx-codesys-sim/command_line.hpp"
#include "target/codesys_command.hpp"

namespace kodrun::target {
namespace {

// The values are given by position, so they must follow the field order of CodesysLaunch. The
// profile and the watch file path contain blanks, which makes a lost quote visible in the expected
// strings.
CodesysLaunch Launch() {
    return {"C:/CODESYS/CODESYS.exe",
            "CODESYS V3.5 SP19",
            "../cfg/KodrunX/codesysFileWatcher/codesys_filewatcher.py",
            "C:/proj",
            "C:/proj/Plant A/cfg/CODESYS V3.5 SP19_WatchFile.json",
            "127.0.0.1:9020"};
}

TEST(CodesysCommand, ArgumentVectorCarriesTheScriptArgumentsAsOne) {
    // The four script values share one element: the project root comes first without quotes, the
    // other three are quoted.
    const std::vector<std::string> expected = {
        "--noUI", "--profile=CODESYS V3.5 SP19",
        "--runscript=../cfg/KodrunX/codesysFileWatcher/codesys_filewatcher.py",
        "--scriptargs:C:/proj \"CODESYS V3.5 SP19\" \"C:/proj/Plant A/cfg/CODESYS V3.5 SP19_WatchFile.json\" "
        "\"127.0.0.1:9020\""};
    EXPECT_EQ(CodesysArguments(Launch()), expected);
}

TEST(CodesysCommand, StandInReadsBackWhatTheServiceSends) {
    // The last name contains quote, blank, quote, the same sequence that stands between two script
    // values, so a parser that simply splits there would cut the watch file path in two.
    for (const std::string project : {"Plant A", "it's \"$HOME\"; a&b | c > d < e", "x\" \"y"}) {
        CodesysLaunch launch = Launch();
        launch.ProjectRoot = "/tmp/a root";
        launch.WatchFile = "/tmp/a root/" + project + "/cfg/CODESYS V3.5 SP19_WatchFile.json";
        auto read = codesyssim::ParseCommandLine(CodesysArguments(launch));
        ASSERT_TRUE(read) << read.error().text;
        EXPECT_EQ(read->Profile, launch.Profile);
        EXPECT_EQ(read->Script, launch.ScriptPath);
        EXPECT_EQ(read->ProjectRoot, launch.ProjectRoot);
        EXPECT_EQ(read->WatchFile, launch.WatchFile);
        EXPECT_EQ(read->Address, launch.Address);
    }
    EXPECT_FALSE(codesyssim::ParseCommandLine({"--profile=P", "--scriptargs:r \"P\" \"w\" \"a\""}));
    EXPECT_FALSE(codesyssim::ParseCommandLine({"--noUI", "--profile=P", "--scriptargs:r w a"}));
}

TEST(CodesysCommand, InterpreterLineQuotesAsTheScriptExpects) {
    auto line = CodesysInterpreterCommand(Launch(), "C:\\Windows\\System32\\cmd.exe");
    ASSERT_TRUE(line) << line.error().text;
    // The extra pair of quotes around everything after /C is there because cmd strips the first
    // and last quote. Single quotes hold the script values together, leaving the double quotes
    // inside them intact.
    EXPECT_EQ(*line,
              "C:\\Windows\\System32\\cmd.exe /C \"\"C:/CODESYS/CODESYS.exe\" --noUI --profile=\"CODESYS "
              "V3.5 SP19\" "
              "--runscript='../cfg/KodrunX/codesysFileWatcher/codesys_filewatcher.py' --scriptargs:'C:/proj "
              "\"CODESYS V3.5 SP19\" \"C:/proj/Plant A/cfg/CODESYS V3.5 SP19_WatchFile.json\" "
              "\"127.0.0.1:9020\"'\"");
}

TEST(CodesysCommand, InterpreterRefusesItsMetacharactersNamingThem) {
    // One character at a time goes into an otherwise plain path, such as C:/proj/a&b/cfg/W.json,
    // so the message can name only that one.
    for (const char c : std::string("&|<>^%\"!")) {
        CodesysLaunch launch = Launch();
        launch.WatchFile = std::string("C:/proj/a") + c + "b/cfg/W.json";
        auto line = CodesysInterpreterCommand(launch, "cmd.exe");
        ASSERT_FALSE(line) << c;
        EXPECT_EQ(line.error().text, "watch file path '" + launch.WatchFile + "' holds '" +
                                         std::string(1, c) +
                                         "', which cannot be passed to the command interpreter");
        // The separate check must agree with the line builder on the same launch.
        EXPECT_FALSE(CheckInterpreterSafe(launch)) << c;
    }
    CodesysLaunch launch = Launch();
    launch.ProjectRoot = "C:/proj\n";
    auto line = CodesysInterpreterCommand(launch, "cmd.exe");
    ASSERT_FALSE(line);
    EXPECT_NE(line.error().text.find("control character"), std::string::npos) << line.error().text;
    // A blank, a quote of the other kind, a dollar and a semicolon mean nothing to it.
    launch.ProjectRoot = "C:/my proj's $x;y";
    EXPECT_TRUE(CodesysInterpreterCommand(launch, "cmd.exe"));
}

TEST(CodesysCommand, OutputLinesNamingSecretsAreMasked) {
    struct Case {
        std::string line;
        bool masked;
    };
    // Words are found in any case and inside longer words, which is why "tokenless?" is masked
    // too.
    const Case cases[] = {
        {"project opened", false}, {"login with Password=abc", true},
        {"TOKEN: 123", true},      {"the secret is out", true},
        {"passwd abc", true},      {"tokenless?", true},
    };
    for (const Case& c : cases) {
        const std::string shown = MaskedOutputLine(c.line);
        // This also proves that a line without such a word comes back unchanged.
        EXPECT_EQ(shown != c.line, c.masked) << c.line;
        if (c.masked) {
            EXPECT_EQ(shown, "[line masked: it names a password or token]");
        }
    }
}

}  // namespace
}  // namespace kodrun::target
