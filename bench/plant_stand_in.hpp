/*
 * Gives a benchmark one URL for its plant data, whichever of two factories started the simulator
 * behind it. One factory wires simulator, endpoint and HTTP server together in memory; the other
 * writes the plant to a temporary file, launches an executable on it and reads the address from
 * its output. Both return a fully started object or an error, and the object's lifetime is the
 * server's: its destructor ends the child and removes the file.
 */
#pragma once
// The DMS stand-in serving a benchmark's plant: in the benchmark's process, or as a process of its own so
// that the benchmark's CPU time and peak memory are the generation's alone. The separate process is
// pinned to the CPUs listed in KODRUNX_BENCH_STANDIN_CPUS (taskset's list form) when that is set.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/result.hpp"
#include "kodrunx-dms-sim/http_server.hpp"
#include "kodrunx-dms-sim/json_data_endpoint.hpp"
#include "kodrunx-dms-sim/plant.hpp"
#include "kodrunx-dms-sim/simulator.hpp"
#include "test_program.hpp"

namespace kodrun::bench {

// Lives on the heap and can be neither copied nor moved, so pointers into its members hold until
// it is destroyed.
class PlantStandIn {
  public:
    static Result<std::unique_ptr<PlantStandIn>> InProcess(dmssim::Plant plant) {
        auto stand_in = std::unique_ptr<PlantStandIn>(new PlantStandIn);
        stand_in->simulator_.emplace(std::move(plant));
        stand_in->endpoint_.emplace(*stand_in->simulator_, nullptr, "");
        // The handler keeps this raw pointer to the endpoint inside the object; handing on the
        // unique_ptr does not move what it points to.
        auto* endpoint = &*stand_in->endpoint_;
        // Port 0 lets the system pick a free port, so the URL can only be put together after the
        // start.
        auto server =
            dmssim::HttpServer::Start("127.0.0.1", 0, "/json_data",
                                      [endpoint](const std::string& body) { return endpoint->Post(body); });
        if (!server) return fail(server.error());
        stand_in->url_ = fmt::format("http://127.0.0.1:{}/json_data", (*server)->Port());
        stand_in->server_ = std::move(*server);
        return stand_in;
    }

    static Result<std::unique_ptr<PlantStandIn>> Apart(const dmssim::Plant& plant,
                                                       const std::string& executable) {
        using test_support::Output;
        auto stand_in = std::unique_ptr<PlantStandIn>(new PlantStandIn);
        // Set before the write, so that every failure from here on still removes the file through
        // the destructor. The process id keeps benchmarks running at the same time apart.
        stand_in->plant_file_ =
            std::filesystem::temp_directory_path() / fmt::format("kodrun-bench-plant-{}.json", ::getpid());
        if (auto written = dmssim::Plant::Write(stand_in->plant_file_, plant.Dump()); !written)
            return fail(written.error());
        test_support::Launch launch{executable,
                                    {"-port", "0", "-plant", stand_in->plant_file_.string()},
                                    {},
                                    Output::Pipe(),
                                    Output::Inherit()};
        const char* cpus = std::getenv("KODRUNX_BENCH_STANDIN_CPUS");
        if (cpus && *cpus) {
            launch.Arguments.insert(launch.Arguments.begin(), {"-c", cpus, executable});
            launch.Program = test_support::FindProgram("taskset");
            if (launch.Program.empty())
                return fail(ErrorKind::InvalidInput,
                            "KODRUNX_BENCH_STANDIN_CPUS is set, but taskset is not on PATH");
        }
        auto child = test_support::TestProgram::Start(launch);
        if (!child) return fail(child.error());
        stand_in->child_ = std::move(*child);
        // The stand-in names its address once the plant is loaded; a bounded wait.
        const std::string prefix = "listening on ";
        std::string url;
        // Lines without the prefix are passed over, and the two minutes apply to each line, not to
        // the whole wait. "listening on X" gives the endpoint X/json_data.
        while (url.empty()) {
            auto line = stand_in->child_->ReadLine(std::chrono::minutes(2));
            if (!line)
                return fail(ErrorKind::InvalidInput, "the stand-in process did not start: {}",
                            line.error().text);
            if (!*line) return fail(ErrorKind::InvalidInput, "the stand-in process did not start");
            if ((*line)->rfind(prefix, 0) == 0) url = (*line)->substr(prefix.size());
        }
        stand_in->url_ = url + "/json_data";
        return stand_in;
    }

    ~PlantStandIn() {
        // Asked to end first; whatever is left goes with child_.
        if (child_ && child_->Interrupt()) child_->WaitExit(std::chrono::minutes(1));
        if (!plant_file_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(plant_file_, ignored);
        }
    }

    const std::string& Endpoint() const { return url_; }

  private:
    PlantStandIn() = default;

    // The order of these members matters: destruction runs backwards, so the server goes before
    // the endpoint its handler points to, and the endpoint before the simulator it was built on.
    std::optional<dmssim::Simulator> simulator_;
    std::optional<dmssim::JsonDataEndpoint> endpoint_;
    std::unique_ptr<dmssim::HttpServer> server_;
    std::optional<test_support::TestProgram> child_;
    std::filesystem::path plant_file_;
    std::string url_;
};

}  // namespace kodrun::bench
