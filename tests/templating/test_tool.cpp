// The kodrunx-template command-line tool, run as template authors run it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/utf8_path.hpp"
#include "test_program.hpp"

namespace {

namespace fs = std::filesystem;
using kodrun::PathFromUtf8;
using kodrun::Utf8Of;
using kodrun::test_support::Launch;
using kodrun::test_support::Output;
using kodrun::test_support::TestProgram;

// On POSIX an exit_code of -1 means the tool did not end by a normal exit, for instance because a
// signal stopped it, so it cannot be mistaken for the 0, 1 or 2 the tests expect.
struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tool_ = fs::path(KODRUN_BINARY_DIR) / "kodrunx-template";
        // The second test finds the Windows binary, whose name has a suffix that tool_ lacks.
        // Skipping returns from SetUp before dir_ is set, which is why TearDown checks for an
        // empty path.
        if (!fs::exists(tool_) && !fs::exists(tool_.string() + ".exe"))
            GTEST_SKIP() << "kodrunx-template is not built";
        dir_ =
            fs::temp_directory_path() / ("kodrunx-template-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / PathFromUtf8(name), std::ios::binary) << text;
        return Utf8Of(dir_ / PathFromUtf8(name));
    }

    ToolRun Run(std::vector<std::string> args) {
        ToolRun run;
        Launch launch;
        launch.Program = tool_;
        launch.Arguments = std::move(args);
        launch.Out = Output::ToFile(dir_ / "out");
        launch.Err = Output::ToFile(dir_ / "err");
        auto program = TestProgram::Start(launch);
        if (!program) {
            ADD_FAILURE() << program.error().text;
            return run;
        }
        const auto code = program->WaitExit(std::chrono::seconds(30));
        if (!code) {
            ADD_FAILURE() << "kodrunx-template still runs after 30 s";
            return run;
        }
        run.exit_code = *code;
        run.out = Read(dir_ / "out");
        run.err = Read(dir_ / "err");
        return run;
    }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        // Inserting an empty file sets failbit on text, but str() still returns an empty string,
        // so a silent stream compares equal to "".
        text << in.rdbuf();
        return text.str();
    }

    fs::path tool_;
    fs::path dir_;
};

TEST_F(ToolTest, RendersTemplateWithJsonData) {
    std::string tmpl =
        Write("program.tmpl", "PROGRAM {{.name}}\n{{range .vars}}  {{.n}} : {{.t}} := {{.v}};\n{{end}}");
    std::string data =
        Write("data.json", R"({"name":"Norvik","vars":[{"n":"a","t":"DINT","v":9007199254740993},
                                                                      {"n":"b","t":"REAL","v":1.5}]})");
    ToolRun run = Run({tmpl, data});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "PROGRAM Norvik\n  a : DINT := 9007199254740993;\n  b : REAL := 1.5;\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ToolTest, WithoutDataTheRootIsNil) {
    std::string tmpl = Write("t.tmpl", "[{{.x}}]");
    ToolRun run = Run({tmpl});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "[<no value>]");
}

TEST_F(ToolTest, HtmlEscapesInsertedValues) {
    std::string tmpl = Write("t.tmpl", "IF a < b THEN s := {{.s}}; END_IF");
    std::string data = Write("d.json", R"({"s":"'x'"})");
    ToolRun run = Run({"--html", tmpl, data});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "IF a < b THEN s := &#39;x&#39;; END_IF");
}

TEST_F(ToolTest, ErrorsGoToStandardErrorWithExitCodeOne) {
    std::string bad_parse = Write("bad.tmpl", "ok\n{{if .x}}");
    ToolRun parse = Run({bad_parse});
    EXPECT_EQ(parse.exit_code, 1);
    EXPECT_EQ(parse.out, "");
    EXPECT_EQ(parse.err, "template: bad.tmpl:2: unexpected EOF\n");

    std::string bad_run = Write("run.tmpl", "{{.a.b}}");
    std::string data = Write("d.json", R"({"a":5})");
    ToolRun execution = Run({bad_run, data});
    EXPECT_EQ(execution.exit_code, 1);
    EXPECT_EQ(
        execution.err,
        "template: run.tmpl:1:2: executing \"run.tmpl\" at <.a.b>: can't evaluate field b in type int\n");

    std::string bad_json = Write("bad.json", "{");
    EXPECT_EQ(Run({bad_run, bad_json}).exit_code, 1);
    EXPECT_EQ(Run({Utf8Of(dir_ / "missing.tmpl")}).exit_code, 1);
    EXPECT_EQ(Run({}).exit_code, 2);
    EXPECT_EQ(Run({"--bogus", bad_run}).exit_code, 2);
}

}  // namespace
