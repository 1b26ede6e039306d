// kodrunx-template against Go's text/template on the same work, whole processes: start-up, reading the
// template and the JSON data (10,000 records of 20 fields), rendering and writing the output. Each round
// runs both programs one after the other, in turns first, and the outputs must be the same bytes. The Go
// side is bench/template_go/main.go, built here with the go program of KODRUNX_BENCH_GO or the one on
// PATH; without one the Go side is skipped with a message and only kodrunx-template is timed.
// KODRUNX_BENCH_TEMPLATE_EARLIER names an earlier build of the tool to run in the same rounds, so that a
// change is measured side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "template_workload.hpp"
#include "test_program.hpp"

namespace kodrun::templating {
namespace {

namespace fs = std::filesystem;
using test_support::Launch;
using test_support::Output;
using test_support::TestProgram;

constexpr auto kRunLimit = std::chrono::seconds(120);

struct Workspace {
    Workspace()
        : folder(fs::temp_directory_path() / fmt::format("kodrun-bench-template-tool-{}", ::getpid())) {
        fs::create_directories(folder);
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    fs::path Write(const std::string& name, const std::string& content) const {
        const fs::path file = folder / name;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    fs::path folder;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a program to its end; its wall time in seconds, or an error text.
struct RunResult {
    double seconds = 0;
    std::string error;
};

RunResult Run(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& out,
              const fs::path& err) {
    Launch launch;
    launch.Program = program;
    launch.Arguments = arguments;
    launch.Out = Output::ToFile(out);
    launch.Err = Output::ToFile(err);
    const auto start = std::chrono::steady_clock::now();
    auto started = TestProgram::Start(launch);
    if (!started) return {0, started.error().text};
    const std::optional<int> code = started->WaitExit(kRunLimit);
    const auto end = std::chrono::steady_clock::now();
    if (!code) return {0, program.filename().string() + " did not end in time"};
    if (*code != 0)
        return {0, fmt::format("{} ended with {}: {}", program.filename().string(), *code, ReadAll(err))};
    return {std::chrono::duration<double>(end - start).count(), {}};
}

fs::path GoProgram() {
    if (const char* given = std::getenv("KODRUNX_BENCH_GO"); given && *given)
        return test_support::FindProgram(given);
    return test_support::FindProgram("go");
}

// The Go side built into the workspace; empty with the reason in skipped when it cannot be.
fs::path BuildGoSide(const Workspace& work, std::string& version, std::string& skipped) {
    const fs::path go = GoProgram();
    if (go.empty()) {
        skipped = "Go side skipped: no go program (put it on PATH or set KODRUNX_BENCH_GO to it)";
        return {};
    }
    const fs::path binary = work.folder / "template-go";
    const RunResult built =
        Run(go, {"build", "-o", binary.string(), KODRUN_SOURCE_DIR "/bench/template_go/main.go"},
            work.folder / "go-build.out", work.folder / "go-build.err");
    if (!built.error.empty()) {
        skipped = "Go side skipped: building it failed: " + built.error;
        return {};
    }
    if (Run(go, {"version"}, work.folder / "go-version.out", work.folder / "go-version.err").error.empty()) {
        version = ReadAll(work.folder / "go-version.out");
        version.erase(std::remove(version.begin(), version.end(), '\n'), version.end());
        // "go version go1.19.8 linux/amd64": the release is enough.
        const std::size_t release = version.find("go1");
        const std::size_t space = version.find(' ', release);
        if (release != std::string::npos) version = version.substr(release, space - release);
    }
    return binary;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One program of the comparison and its times.
struct Side {
    std::string name;
    fs::path program;
    fs::path out;
    std::vector<double> times;
};

void BM_TemplateToolAgainstGo(benchmark::State& state) {
    const Workspace work;
    const fs::path tmpl = work.Write("records.tmpl", std::string(kTemplate));
    const fs::path data = work.Write("records.json", RecordsJson());
    const std::vector<std::string> arguments{tmpl.string(), data.string()};

    std::vector<Side> sides{{"kodrunx-template", KODRUNX_TEMPLATE_EXE, work.folder / "kodrunx.out", {}}};
    const char* earlier_program = std::getenv("KODRUNX_BENCH_TEMPLATE_EARLIER");
    const bool has_earlier = earlier_program && *earlier_program;
    if (has_earlier)
        sides.push_back({"earlier kodrunx-template", earlier_program, work.folder / "earlier.out", {}});
    std::string go_version = "Go";
    std::string skipped;
    const fs::path go_side = BuildGoSide(work, go_version, skipped);
    if (!skipped.empty()) std::cerr << skipped << '\n';
    if (!go_side.empty())
        sides.push_back({go_version + " text/template", go_side, work.folder / "go.out", {}});

    std::size_t first = 0;
    for (auto _ : state) {
        // Each round starts with the next side, so that none always runs after the same one.
        for (std::size_t n = 0; n < sides.size(); ++n) {
            Side& side = sides[(first + n) % sides.size()];
            const RunResult run = Run(side.program, arguments, side.out, work.folder / "err.txt");
            if (!run.error.empty()) {
                state.SkipWithError(run.error.c_str());
                return;
            }
            side.times.push_back(run.seconds);
        }
        first = (first + 1) % sides.size();
        state.SetIterationTime(sides[0].times.back());
        if (sides[0].times.size() > 1) continue;
        for (const Side& side : sides) {
            if (ReadAll(side.out) != ReadAll(sides[0].out)) {
                state.SkipWithError(
                    ("the output of " + side.name + " differs from kodrunx-template's").c_str());
                return;
            }
        }
    }
    if (sides[0].times.empty()) return;

    // scripts/bench_table.py reads these counters into the goals table.
    const double ours = Median(sides[0].times);
    state.counters["kodrunx_ms"] = ours * 1e3;
    if (has_earlier) state.counters["earlier_ms"] = Median(sides[1].times) * 1e3;
    if (go_side.empty()) return;
    const double go = Median(sides.back().times);
    state.counters["go_ms"] = go * 1e3;
    state.counters["ratio"] = go / ours;
    state.SetLabel(go_version);
}

// Medians of the rounds, each round one run of either side.
BENCHMARK(BM_TemplateToolAgainstGo)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kodrun::templating

BENCHMARK_MAIN();
