// kodrunx-client: posts a generation request to a running kodrunx, prints the progress rows while the
// generation runs, then its outcome and, given the projects folder, a summary of the project it wrote.
// Exit status 0 when the generation succeeded, 1 when it failed or the service could not be reached, 2 for
// bad usage.
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/clock.hpp"
#include "common/file_io.hpp"
#include "common/http_client.hpp"
#include "common/program_arguments.hpp"
#include "common/utf8_path.hpp"
#include "kodrunx-client/project_summary.hpp"
#include "kodrunx-client/state_poller.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: kodrunx-client --service URL --request FILE [--projects DIR] [--limit SECONDS] [--await URL]...\n"
    "  --service   base address of the running service, such as http://127.0.0.1:8080\n"
    "  --request   the body of POST /v1/platforms/generatePLC\n"
    "  --projects  the service's projects folder (its -project option): summarise the project written\n"
    "  --limit     most seconds to wait for the answer (default 900)\n"
    "  --await     first wait until this address answers at all (a service still starting), at most 60 s\n";

struct ClientOptions {
    std::string service;
    std::string request;
    std::string projects;
    int limit_seconds = 900;
    std::vector<std::string> await;
};

// A script that has just started the programs cannot tell when they listen; this waits for them.
bool AwaitAnswer(const std::string& url) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        if (kodrun::HttpGet(url, {}, 5s)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(100ms);
    }
}

bool Parse(const std::vector<std::string>& args, ClientOptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (i + 1 >= args.size()) {
            error = "missing value of " + name;
            return false;
        }
        const std::string& value = args[++i];
        if (name == "--service") {
            options.service = value;
        } else if (name == "--request") {
            options.request = value;
        } else if (name == "--await") {
            options.await.push_back(value);
        } else if (name == "--projects") {
            options.projects = value;
        } else if (name == "--limit") {
            try {
                options.limit_seconds = std::stoi(value);
            } catch (const std::exception&) {
                error = "not a number of seconds: " + value;
                return false;
            }
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    if (options.service.empty() || options.request.empty()) error = "--service and --request are needed";
    while (options.service.ends_with("/")) options.service.pop_back();
    return error.empty();
}

int Run(const ClientOptions& options) {
    for (const std::string& url : options.await) {
        if (!AwaitAnswer(url)) {
            std::cerr << "kodrunx-client: nothing answered at " << url << " within 60 s\n";
            return 1;
        }
    }
    auto body = kodrun::ReadTextFile(kodrun::PathFromUtf8(options.request));
    if (!body) {
        std::cerr << "kodrunx-client: " << body.error().text << "\n";
        return 2;
    }
    kodrun::InitHttpClient();
    const auto written_since = fs::file_time_type::clock::now() - 2s;  // file times may be coarse
    kodrun::client::StatePoller poller(options.service, kodrun::UnixMillis(kodrun::Now()), std::cout);
    poller.Start(200ms);
    auto answer =
        kodrun::HttpPost(options.service + "/v1/platforms/generatePLC", *body,
                         {{"Content-Type", "application/json"}}, std::chrono::seconds(options.limit_seconds));
    poller.Finish();
    if (!answer) {
        std::cerr << "kodrunx-client: " << answer.error().text << "\n";
        return 1;
    }
    const auto reply = nlohmann::json::parse(answer->Body, nullptr, false);
    if (answer->Status != 200) {
        const bool has_error = reply.is_object() && reply.contains("error") && reply["error"].is_string();
        std::cerr << "generation failed (" << answer->Status
                  << "): " << (has_error ? reply["error"].get<std::string>() : answer->Body) << "\n";
        return 1;
    }
    const bool has_status = reply.is_object() && reply.contains("status") && reply["status"].is_string();
    std::cout << "generation succeeded: " << (has_status ? reply["status"].get<std::string>() : answer->Body)
              << "\n";
    if (options.projects.empty()) return 0;
    const auto project =
        kodrun::client::WrittenProject(kodrun::PathFromUtf8(options.projects), written_since);
    if (!project) {
        std::cerr << "kodrunx-client: no project under " << options.projects << " was written\n";
        return 1;
    }
    auto summary = kodrun::client::SummariseProject(*project);
    if (!summary) {
        std::cerr << "kodrunx-client: " << summary.error().text << "\n";
        return 1;
    }
    std::cout << *summary;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ClientOptions options;
    std::string error;
    std::vector<std::string> arguments = kodrun::ProgramArguments(argc, argv);
    arguments.erase(arguments.begin());
    if (!Parse(arguments, options, error)) {
        std::cerr << error << "\n" << kUsage;
        return 2;
    }
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::cerr << "kodrunx-client: " << e.what() << "\n";
        return 1;
    }
}
