#include "service/startup.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "common/progress.hpp"
#include "service/arguments.hpp"
#include "service/command_line.hpp"
#include "service/kodrun_config.hpp"

namespace kodrun::service {
namespace {

// Until the service serves, what loads and what fails goes to stderr.
class ConsoleProgress final : public Progress {
public:
    void UpdateStatus(const std::string& status, const std::string&, const std::string& info,
                      const std::string&) override {
        std::cerr << status << " - " << info << "\n";
    }
    void AddState(const std::string&, const std::string&) override {}
    void SetError(const std::string& text, const Error& error, Where) override {
        std::cerr << "Error " << text << ": " << error.text << "\n";
    }
    void UpdateError(const std::string& text, const std::string& detail, Where) override {
        std::cerr << "Error " << text << ": " << detail << "\n";
    }
    void UpdateWarning(const std::string& text, const std::string& detail, Where) override {
        std::cerr << "Warning " << text << ": " << detail << "\n";
    }
    void ResetStates() override {}
    void EmitStates() override {}
    void EmitCurrentStatus() override {}
    void LogInfo(const std::string& text, Where) override { std::cerr << text << "\n"; }
    void LogIWarn(const std::string& text, Where) override { std::cerr << text << "\n"; }
    void LogErrorText(const std::string& text, Where) override { std::cerr << text << "\n"; }
    void LogDebug(const std::string& text, Where) override { std::cerr << text << "\n"; }
};

}  // namespace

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
    std::string url = ListenAddress(options);
    Arguments arguments = MakeArguments(options, url);
    ConsoleProgress console;
    Progress& progress = console;
    progress.LogInfo("server listens on: " + url);
    KodrunConfig kodrun(progress);
    if (auto init = kodrun.Init(arguments); !init) progress.LogErrorText(init.error().text);
    if (const auto& platforms = kodrun.Platforms->GetPlatforms()) {
        std::cerr << "platforms: " << platforms->Platforms.size() << "\n";
    }
    std::cerr << "plc definitions: " << kodrun.PLCDefintion->Definitions().size()
              << ", plc type files: " << kodrun.PLCTypes->Types().size()
              << ", protocol files: " << kodrun.ProtocolHandler->Protocols().size() << "\n";
    return 0;
}

}  // namespace kodrun::service
