/*
 * Runs the service process from command line to exit status. The generate command branches off
 * early; otherwise options are parsed and checked, the status server is created, the configuration
 * is loaded, routes are registered and the call stays in Run until serving ends. Rejected options
 * return 2 and server failures 1, while a configuration that loads incompletely still leads to a
 * running service. Locals are captured by reference in callbacks, so their order of declaration
 * and lifetime matter.
 */
#include "service/startup.hpp"

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/http_client.hpp"
#include "common/utf8_path.hpp"
#include "framework/logger_file_name.hpp"
#include "framework/progress_reporter.hpp"
#include "framework/signals.hpp"
#include "framework/status_server.hpp"
#include "service/arguments.hpp"
#include "service/command_line.hpp"
#include "service/default_roots.hpp"
#include "service/discovery_password.hpp"
#include "service/generate_command.hpp"
#include "service/kodrun_config.hpp"
#include "service/page_controller.hpp"
#include "service/routes.hpp"
#include "service/version.hpp"

namespace kodrun::service {
namespace {

constexpr const char* kPrefix = "kodrunx: ";

}  // namespace

int RunStartup(const std::vector<std::string>& argv) {
    // Before any thread exists, so that every later one inherits the blocked signals.
    framework::InterruptNotifier::TakeSignalsOnOwnThread();
    std::string program = argv.empty() ? "kodrunx" : argv.front();
    // An empty argv must not be stepped past its end, hence the offset of 0 in that case.
    std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
    // With an error code, current_path does not throw when the working directory cannot be read;
    // it returns an empty path and the start goes on.
    std::error_code no_working_dir;
    const DefaultRoots roots =
        ResolveDefaultRoots(ExecutablePath(program), std::filesystem::current_path(no_working_dir));
    // Tested before the service options are parsed, so the command gets the arguments after its
    // own name untouched.
    if (!args.empty() && args.front() == kGenerateCommand) {
        return RunGenerateCommand(program, std::vector<std::string>(args.begin() + 1, args.end()), roots);
    }
    Options options;
    ApplyDefaultRoots(roots, options);
    // Copied after the roots are applied and before parsing, so the usage text shows the real
    // defaults and not values the user has just passed.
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
    if (auto limits = CheckLimitOptions(options); !limits) {
        std::cerr << limits.error().text << "\n" << Usage(program, defaults);
        return 2;
    }
    if (auto password = ResolvePassword(options); !password) {
        std::cerr << password.error().text << "\n";
        return 2;
    }

    framework::SetProgramPath(program);
    InitHttpClient();  // before any other thread exists
    std::string url = ListenAddress(options);
    // The generation configuration comes later; the shutdown hook reaches it once it exists.
    auto running = std::make_shared<std::atomic<KodrunConfig*>>(nullptr);
    framework::Config config = EventServerConfig(options);
    config.BeforeShutdown = [running] {
        if (KodrunConfig* kodrun = running->load()) kodrun->Cancel();
    };
    auto status_server = framework::StatusServer::NewServer(config);
    if (!status_server) {
        std::cerr << kPrefix << status_server.error().text << "\n";
        return 1;
    }
    framework::Server reporter("KodrunX", status_server->get());
    reporter.LimitStateList(static_cast<size_t>(options.state_list_bytes));
    Progress& progress = reporter;
    progress.LogInfo("################################ Start ################################");

    Arguments arguments = MakeArguments(options, url);
    KodrunConfig kodrun(reporter);
    running->store(&kodrun);
    kodrun.CfgDir = roots.Config;
    kodrun.Reproducible = options.reproducible;
    kodrun.StrictChecks = options.strict_checks;
    kodrun.StrictValues = options.strict_values;
    reporter.InitStatus();
    // A failed Init does not end the start. The generator may then be missing, so it is tested for
    // null wherever it is used below.
    if (auto init = kodrun.Init(arguments); !init) {
        progress.LogErrorText(init.error().text);
        std::cerr << kPrefix << "the configuration did not load completely, the service serves what loaded: "
                  << init.error().text << std::endl;
    }

    RegisterRoutes(reporter, kodrun);
    RegisterPageRoutes(reporter, options.web);

    const std::string log_file =
        Utf8Of(std::filesystem::absolute(PathFromUtf8((*status_server)->Server().Log()->FileName())));
    (*status_server)->Server().OnBound([&](const std::string& origin, uint16_t port) {
        // With port 0 the composed address names no port: a CODESYS script needs the bound one.
        url = options.ip + ":" + std::to_string(port);
        if (kodrun.Generator) kodrun.Generator->SetGeneratorUrl(url);
        progress.LogInfo("server listens on: " + origin);
        std::cerr << kPrefix << "server listens on " << origin << ", log file " << log_file << std::endl;
    });

    // The result is kept and looked at only after the clean-up below, so the generator and running
    // generations are stopped after a failed run as well.
    auto served = reporter.Run();
    // The CODESYS processes of this service end with it; a generation waiting on one ends at once.
    if (kodrun.Generator) kodrun.Generator->Shutdown();
    kodrun.StopGenerations();  // nothing is written after "End"
    if (!served) {
        std::cerr << kPrefix << served.error().text << std::endl;
        return 1;
    }
    progress.LogInfo("################################ End ################################");
    return 0;
}

}  // namespace kodrun::service
