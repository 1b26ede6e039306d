#include "service/generate_command.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "catalogue/plc_general_binding.hpp"
#include "common/file_io.hpp"
#include "common/http_client.hpp"
#include "common/utf8_path.hpp"
#include "framework/logger.hpp"
#include "framework/logger_file_name.hpp"
#include "framework/progress_reporter.hpp"
#include "framework/signals.hpp"
#include "service/arguments.hpp"
#include "service/command_line.hpp"
#include "service/controller_support.hpp"
#include "service/generation_controllers.hpp"
#include "service/generation_options.hpp"
#include "service/kodrun_config.hpp"

namespace kodrun::service {
namespace {

constexpr const char* kPrefix = "kodrunx generate: ";

int BadUsage(const std::string& program, const Options& defaults, const std::string& reason) {
    std::cerr << reason << "\n" << GenerateUsage(program, defaults);
    return 2;
}

// An interrupt ends the CODESYS processes this run started, which would otherwise outlive it, and then
// the process: the generation may be in a read that does not end early.
class InterruptWatch {
  public:
    explicit InterruptWatch(KodrunConfig& kodrun) {
        auto installed = framework::InterruptNotifier::Install();
        if (!installed) return;  // the interrupt then ends the process as usual
        notifier_ = std::move(*installed);
        // Started last, when notifier_ is set, since the thread uses it at once.
        thread_ = std::thread([this, &kodrun] {
            notifier_->Wait();
            // Wait also returns after Cancel in the destructor; finished_ tells that wake-up from
            // an interrupt.
            if (finished_) return;
            std::cerr << kPrefix << "interrupted" << std::endl;
            if (kodrun.Generator) kodrun.Generator->Shutdown();
            // Leaves without running destructors, as the main thread may still be using the
            // objects inside Generate. 130 is the shell's convention for an interrupt: 128 plus
            // signal number 2.
            std::_Exit(130);
        });
    }
    ~InterruptWatch() {
        if (!notifier_) return;
        // Set before Cancel: the other way round, the woken thread could still read false and end
        // a finished run with 130. The join must follow, since destroying a joinable std::thread
        // terminates the process.
        finished_ = true;
        notifier_->Cancel();
        thread_.join();
    }

  private:
    std::unique_ptr<framework::InterruptNotifier> notifier_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace

std::string GenerateUsage(const std::string& program, const Options& defaults) {
    const std::string service_usage = Usage(program, defaults);
    return "Usage: " + program + " generate [--check] --request FILE [options of the service]\n" +
           "Runs one generation in this process, without serving: the progress rows go to stderr,\n"
           "the answer of POST /v1/platforms/generatePLC to stdout. Exit status 0 on success,\n"
           "1 when the generation fails, 2 for bad usage or a request refused before generating.\n"
           "  --check\n"
           "    \ta dry run (as \"dryRun\": true in the request): the generation up to its documents and\n"
           "    \ttheir check, nothing written, nothing sent to the DMS, no CODESYS; prints the findings,\n"
           "    \texit status 0 with none, 1 with findings or when the generation fails\n"
           "  --request string\n"
           "    \tthe generation request: a file holding the body of POST /v1/platforms/generatePLC\n" +
           "Options of the service (those of serving and discovery have no effect here):\n" +
           service_usage.substr(service_usage.find('\n') + 1);
}

int RunGenerateCommand(const std::string& program, const std::vector<std::string>& command_args,
                       const DefaultRoots& roots) {
    Options options;
    ApplyDefaultRoots(roots, options);
    const Options defaults = options;
    std::string request_file;
    // "--check" takes no value, which the service's text options cannot say: it is taken out first.
    std::vector<std::string> args = command_args;
    const auto check = std::remove_if(
        args.begin(), args.end(), [](const std::string& arg) { return arg == "--check" || arg == "-check"; });
    const bool dry_run = check != args.end();
    args.erase(check, args.end());
    auto parsed = ParseCommandLine(args, options, {{"request", &request_file}});
    if (parsed.outcome == ParseOutcome::Help) {
        std::cout << GenerateUsage(program, defaults);
        return 0;
    }
    if (parsed.outcome == ParseOutcome::Error) return BadUsage(program, defaults, parsed.error);
    if (!parsed.rest.empty())
        return BadUsage(program, defaults, "unexpected argument '" + parsed.rest.front() + "'");
    if (request_file.empty())
        return BadUsage(program, defaults, "the request file is missing: --request FILE");

    auto body = ReadTextFile(PathFromUtf8(request_file));
    if (!body) {
        std::cerr << kPrefix << body.error().text << "\n";
        return 2;
    }
    // The same binding and texts as the HTTP route.
    auto request = catalogue::BindPLCGeneral(*body);
    if (!request) {
        std::cerr << request.error().text << "\n";
        return 2;
    }
    // Beside the request's own fields the file may ask for reproducible output, as -reproducible does.
    const auto file = nlohmann::json::parse(*body, nullptr, false);
    if (const auto found = file.find("reproducible"); found != file.end()) {
        if (!found->is_boolean())
            return BadUsage(program, defaults, "'reproducible' in the request file must be true or false");
        if (found->get<bool>()) options.reproducible = true;
    }
    auto generation_options = ReadGenerationOptions(*body);
    if (!generation_options) return BadUsage(program, defaults, generation_options.error().text);
    generation_options->DryRun = generation_options->DryRun || dry_run;

    framework::SetProgramPath(program);
    InitHttpClient();  // before any other thread exists
    const framework::Config config = EventServerConfig(options);
    auto logger = framework::Logger::NewLogger(config.LogPath, config.LogLevel, config.MaxSize,
                                               config.MaxBackups, config.MaxAge);
    if (!logger) {
        std::cerr << kPrefix << logger.error().text << "\n";
        return 1;
    }
    framework::Server reporter("KodrunX", *logger);
    reporter.OnState(
        [](const framework::StateStruct& state) { std::cerr << framework::StateLine(state) << std::endl; });
    Progress& progress = reporter;
    progress.LogInfo("################################ Start generate ################################");
    progress.LogInfo("request file: " + request_file);

    // Nothing listens here: the address handed to a CODESYS script is that of the options.
    std::string url = ListenAddress(options);
    Arguments arguments = MakeArguments(options, url);
    KodrunConfig kodrun(reporter);
    kodrun.CfgDir = roots.Config;
    kodrun.Reproducible = options.reproducible;
    kodrun.StrictChecks = options.strict_checks;
    kodrun.StrictValues = options.strict_values;
    reporter.InitStatus();
    if (auto init = kodrun.Init(arguments); !init) {
        progress.LogErrorText(init.error().text);
        std::cerr << kPrefix << "the configuration did not load: " << init.error().text << "\n";
        return 1;
    }

    Result<GenerationResult> generated = fail(ErrorKind::Internal, "no generation ran");
    {
        InterruptWatch interrupt(kodrun);
        generated = kodrun.Generate(*request, *generation_options);
    }
    // The CODESYS process a generation started ends with this run.
    if (kodrun.Generator) kodrun.Generator->Shutdown();
    progress.LogInfo("################################ End generate ################################");
    if (!generated) {
        std::cerr << generated.error().text << "\n";
        return 1;
    }
    if (generated->DryRun) {
        for (const projectcheck::Finding& finding : generated->Findings)
            std::cout << projectcheck::FindingText(finding) << "\n";
        std::cout.flush();
        return generated->Findings.empty() ? 0 : 1;
    }
    std::cout << RecordsText(GenerationAnswer(*generated)) << std::endl;
    return 0;
}

}  // namespace kodrun::service
