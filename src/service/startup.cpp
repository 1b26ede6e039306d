#include "service/startup.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "common/http_client.hpp"
#include "framework/logger_file_name.hpp"
#include "framework/progress_reporter.hpp"
#include "framework/status_server.hpp"
#include "service/arguments.hpp"
#include "service/command_line.hpp"
#include "service/discovery_password.hpp"
#include "service/kodrun_config.hpp"
#include "service/routes.hpp"

namespace kodrun::service {

int RunStartup(int argc, char** argv) {
    std::string program = argc > 0 ? argv[0] : "kodrunx";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    Options options;
    auto parsed = ParseCommandLine(args, options);
    if (parsed.outcome == ParseOutcome::Help) {
        std::cout << Usage(program);
        return 0;
    }
    if (parsed.outcome == ParseOutcome::Error) {
        std::cerr << parsed.error << "\n" << Usage(program);
        return 2;
    }
    if (auto password = ResolvePassword(options); !password) {
        std::cerr << password.error().text << "\n";
        return 2;
    }

    framework::SetProgramPath(program);
    InitHttpClient();  // before any other thread exists
    std::string url = ListenAddress(options);
    auto status_server = framework::StatusServer::NewServer(EventServerConfig(options));
    if (!status_server) {
        std::cerr << status_server.error().text << "\n";
        return 1;
    }
    framework::Server reporter("KodrunX", status_server->get());
    Progress& progress = reporter;
    progress.LogInfo("################################ Start ################################");
    progress.LogInfo("server listens on: " + url);

    Arguments arguments = MakeArguments(options, url);
    KodrunConfig kodrun(reporter);
    kodrun.Reproducible = options.reproducible;
    reporter.InitStatus();
    if (auto init = kodrun.Init(arguments); !init) progress.LogErrorText(init.error().text);

    RegisterRoutes(reporter, kodrun);

    auto served = reporter.Run();
    // The CODESYS processes of this service end with it; a generation waiting on one ends at once.
    if (kodrun.Generator) kodrun.Generator->Shutdown();
    if (!served) return 1;  // nothing could be served; the failure is in the log
    progress.LogInfo("################################ End ################################");
    return 0;
}

}  // namespace kodrun::service
