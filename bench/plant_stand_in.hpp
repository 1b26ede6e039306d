/*
 * Serves a plant over HTTP and hands out the URL to reach it. One factory wires simulator,
 * endpoint and server together inside the calling process; the other writes the plant to a
 * temporary file, starts an executable on it and learns the address from its output. Callers see
 * no difference afterwards: Endpoint() gives the URL, and destroying the object ends the service.
 */
#pragma once
// The DMS stand-in serving a benchmark's plant: in the benchmark's process, or as a process of its own so
// that the benchmark's CPU time and peak memory are the generation's alone. The separate process is
// pinned to the CPUs listed in KODRUNX_BENCH_STANDIN_CPUS (taskset's list form) when that is set.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <boost/process.hpp>

#include "common/result.hpp"
#include "kodrunx-dms-sim/http_server.hpp"
#include "kodrunx-dms-sim/json_data_endpoint.hpp"
#include "kodrunx-dms-sim/plant.hpp"
#include "kodrunx-dms-sim/simulator.hpp"

namespace kodrun::bench {

// Only the factories can create one, on the heap, so the pointers and references taken to its
// members stay valid when the unique_ptr is handed on.
class PlantStandIn {
  public:
    static Result<std::unique_ptr<PlantStandIn>> InProcess(dmssim::Plant plant) {
        auto stand_in = std::unique_ptr<PlantStandIn>(new PlantStandIn);
        stand_in->simulator_.emplace(std::move(plant));
        // The endpoint is built on the simulator, so the simulator has to be in place first.
        stand_in->endpoint_.emplace(*stand_in->simulator_, nullptr, "");
        auto* endpoint = &*stand_in->endpoint_;
        // Port 0 lets the system pick a free port; the real one is read back for the URL.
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
        namespace bp = boost::process;
        auto stand_in = std::unique_ptr<PlantStandIn>(new PlantStandIn);
        // Set before the file is written, so the destructor also removes what a failed write
        // leaves. The process id keeps benchmarks running in parallel from sharing a file.
        stand_in->plant_file_ =
            std::filesystem::temp_directory_path() / fmt::format("kodrun-bench-plant-{}.json", ::getpid());
        if (auto written = dmssim::Plant::Write(stand_in->plant_file_, plant.Dump()); !written)
            return fail(written.error());
        const char* cpus = std::getenv("KODRUNX_BENCH_STANDIN_CPUS");
        if (cpus && *cpus) {
            stand_in->child_ =
                bp::child(bp::search_path("taskset"), "-c", cpus, executable, "-port", "0", "-plant",
                          stand_in->plant_file_.string(), bp::std_out > stand_in->out_);
        } else {
            stand_in->child_ = bp::child(executable, "-port", "0", "-plant", stand_in->plant_file_.string(),
                                         bp::std_out > stand_in->out_);
        }
        // The stand-in names its address once the plant is loaded; a bounded wait.
        auto listening = std::async(std::launch::async, [&out = stand_in->out_] {
            // Other output lines are skipped. If the output ends without an address, the result is
            // empty, which is reported below as a failed start.
            const std::string prefix = "listening on ";
            for (std::string line; std::getline(out, line);)
                if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
            return std::string();
        });
        // getline has no time limit of its own. Terminating the child closes its output, which
        // releases the reader; otherwise get() would go on blocking.
        if (listening.wait_for(std::chrono::minutes(2)) != std::future_status::ready)
            stand_in->child_.terminate();
        const std::string url = listening.get();
        if (url.empty()) return fail("the stand-in process did not start");
        stand_in->url_ = url + "/json_data";
        return stand_in;
    }

    // In-process objects have no valid child and no plant file, so both steps are skipped for
    // them. A running child gets SIGINT and is waited for before its file is removed. The
    // error_code overloads keep failures of the wait and the removal from throwing out of the
    // destructor.
    ~PlantStandIn() {
        if (child_.valid() && child_.running()) {
            ::kill(child_.id(), SIGINT);
            std::error_code ignored;
            child_.wait(ignored);
        }
        if (!plant_file_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(plant_file_, ignored);
        }
    }

    const std::string& Endpoint() const { return url_; }

  private:
    PlantStandIn() = default;

    // Members are destroyed in reverse order, so the server goes before the endpoint its handler
    // calls, and the endpoint before its simulator.
    std::optional<dmssim::Simulator> simulator_;
    std::optional<dmssim::JsonDataEndpoint> endpoint_;
    std::unique_ptr<dmssim::HttpServer> server_;
    boost::process::child child_;
    // Held for the object's whole life, so the child's later output does not meet a closed pipe.
    boost::process::ipstream out_;
    std::filesystem::path plant_file_;
    std::string url_;
};

}  // namespace kodrun::bench
