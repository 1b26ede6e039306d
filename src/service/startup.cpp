#include "service/startup.hpp"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "common/http_client.hpp"
#include "framework/logger_file_name.hpp"
#include "framework/progress_reporter.hpp"
#include "framework/status_server.hpp"
#include "service/arguments.hpp"
#include "service/command_line.hpp"
#include "service/default_roots.hpp"
#include "service/kodrun_config.hpp"
#include "service/routes.hpp"
#include "service/version.hpp"

namespace kodrun::service {

int RunStartup(int argc, char** argv) {
    std::string program = argc > 0 ? argv[0] : "kodrunx";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::error_code no_working_dir;
    const DefaultRoots roots =
        ResolveDefaultRoots(ExecutablePath(program), std::filesystem::current_path(no_working_dir));
    Options options;
    ApplyDefaultRoots(roots, options);
    const Options defaults = options;
    auto parsed = ParseCommandLine(args, options);
    if (parsed.outcome == ParseOutcome::Help) {
        std::cout << Usage(program, defaults);
        return 0;
    }
    if (parsed.outcome == ParseOutcome::Version) {
        std::cout << VersionText() << "\n";
        return 0;
    }
    if (parsed.outcome == ParseOutcome::Error) {
        std::cerr << parsed.error << "\n" << Usage(program, defaults);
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
    kodrun.CfgDir = roots.Config;
    reporter.InitStatus();
    if (auto init = kodrun.Init(arguments); !init) progress.LogErrorText(init.error().text);

    reporter.UseMiddleware(&kodrun);
    RegisterRoutes(reporter);

    auto served = reporter.Run();
    if (!served) return 1;  // nothing could be served; the failure is in the log
    progress.LogInfo("################################ End ################################");
    return 0;
}

}  // namespace kodrun::service
