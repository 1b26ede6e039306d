// kodrunx-dms-sim: a stand-in for the plant project's DMS, for tests and the demo. See README.md.
#include <iostream>
#include <string>
#include <vector>

#include "common/program_arguments.hpp"
#include "common/utf8_path.hpp"
#include "kodrunx-dms-sim/http_server.hpp"
#include "kodrunx-dms-sim/interrupt.hpp"
#include "kodrunx-dms-sim/json_data_endpoint.hpp"
#include "kodrunx-dms-sim/options.hpp"
#include "kodrunx-dms-sim/plant.hpp"
#include "kodrunx-dms-sim/request_log.hpp"
#include "kodrunx-dms-sim/simulator.hpp"

using namespace kodrun::dmssim;

// Exits with 2 for a bad command line, 1 when the plant, the log, the listener or the last save
// fails, and 0 otherwise.
int main(int argc, char** argv) {
    std::vector<std::string> arguments = kodrun::ProgramArguments(argc, argv);
    arguments.erase(arguments.begin());
    auto options = ParseOptions(arguments);
    if (!options) {
        std::cerr << options.error().text << "\n";
        return 2;
    }
    if (options->Help) {
        std::cout << options->Usage;
        return 0;
    }
    auto plant = Plant::Load(kodrun::PathFromUtf8(options->PlantFile));
    if (!plant) {
        std::cerr << plant.error().text << std::endl;
        return 1;
    }
    // Stays null when no log file is given, which the endpoint accepts.
    std::unique_ptr<RequestLog> log;
    if (!options->LogFile.empty()) {
        auto opened = RequestLog::Open(kodrun::PathFromUtf8(options->LogFile));
        if (!opened) {
            std::cerr << opened.error().text << std::endl;
            return 1;
        }
        log = std::move(*opened);
    }
    // Counted now, because the plant is moved into the simulator on the next line.
    const size_t points = plant->Size();
    Simulator simulator(std::move(*plant), options->PageLimit);
    // Declared before the server and so destroyed after it: the server's thread calls the
    // endpoint, which in turn refers to the simulator and the log.
    JsonDataEndpoint endpoint(simulator, log.get(), kodrun::PathFromUtf8(options->SaveFile));

    // Set up before the port opens, so a signal sent as soon as the listening line appears is kept
    // for Wait.
    Interrupt interrupt;
    auto server = HttpServer::Start(options->Host, options->Port, options->Path,
                                    [&endpoint](const std::string& body) { return endpoint.Post(body); });
    if (!server) {
        std::cerr << server.error().text << std::endl;
        return 1;
    }
    // Scripts and tests wait for this line to learn the port.
    std::cout << "serving " << points << " points of " << options->PlantFile << " on path " << options->Path
              << "\n"
              << "listening on http://" << options->Host << ":" << (*server)->Port() << std::endl;

    interrupt.Wait();
    (*server)->Stop();
    int status = 0;
    // The server's thread has been stopped by now, so no further set changes the plant during this
    // save.
    if (auto saved = endpoint.SaveIfChanged(); !saved) {
        std::cerr << saved.error().text << std::endl;
        status = 1;
    }
    std::cout << "stopped" << std::endl;
    return status;
}
