/*
 * Brings the configuration up: Init fills empty path options, creates the catalogue loaders and
 * the target-generator factory, then lets InitHandlers load four catalogues in a fixed order. Init
 * must run before the loaders are used, as they are null until then. A failed factory does not
 * stop the loading, but it decides the returned error.
 */
#include "service/kodrun_config.hpp"

#include "common/utf8_path.hpp"

namespace kodrun::service {
namespace {

// Changes the caller's option itself, so after Init the arguments show the paths in use.
std::string& WithDefault(std::string& option, const std::string& fallback) {
    if (option.empty()) option = fallback;
    return option;
}

}  // namespace

Result<void> KodrunConfig::Init(Arguments& args) {
    if (CfgDir.empty()) CfgDir = kCfgDir;
    // Every loader exists before anything can fail: a service that serves on after a failed start answers
    // every route from what loaded instead of reaching a handler that was never made.
    Platforms = std::make_unique<catalogue::PlatformHandler>(
        PathFromUtf8(WithDefault(args.PlatformFile, CfgDir + "/platforms.yaml")), progress_);
    PLCDefintion = std::make_unique<catalogue::PLCDefinitionHandler>(
        PathFromUtf8(WithDefault(args.DefinitionDir, CfgDir + "/PLCDefinitions")), progress_);
    PLCLibs = std::make_unique<catalogue::PLCLibsHandler>(WithDefault(args.LibraryDir, CfgDir + "/PLCLibs"),
                                                          progress_);
    ProtocolHandler = std::make_unique<catalogue::PLCProtocolHandler>(
        PathFromUtf8(WithDefault(args.ProtocolDir, CfgDir + "/PLCProtocols")), progress_);
    PLCTypes = std::make_unique<catalogue::PLCTypesHandler>(
        PathFromUtf8(WithDefault(args.TypeDir, CfgDir + "/PLCTypes")), progress_);

    TemplateDir = args.TemplateDir;
    IOMapConfigDir = args.IOMapConfigDir;
    RIOLibsDir = args.RIOLibsDir;

    target::HandshakeSettings handshake;
    handshake.RequestLimit = std::chrono::minutes(args.CodesysRequestMinutes);
    // Mebibytes to bytes: 4 becomes 4 << 20 = 4194304. The cast comes first so that the shift is
    // done in size_t.
    handshake.LongestAnswerLine = static_cast<size_t>(args.CodesysLineMiB) << 20;
    auto generator = target::NewGeneratorHandler(args.ProjectDir, progress_, handshake);
    if (generator) {
        Generator = std::move(*generator);
        Generator->SetGeneratorUrl(args.Url);
    } else {
        generator_failure_ = generator.error();
    }

    // Runs even without a generator, so that the catalogue routes have data to answer from.
    auto loaded = InitHandlers();
    if (!generator) {
        // Set after loading, so this error follows any that a loader reported.
        progress_.SetError("NewGeneratorHandler", generator.error());
        return fail(generator.error());
    }
    if (loaded) progress_.UpdateStatus("Idle", status_word::kOk, "-", status_word::kNone);
    return loaded;
}

Result<void> KodrunConfig::InitHandlers() {
    progress_.UpdateStatus("Initialisation", status_word::kNone, "-", status_word::kNone);
    struct Step {
        const char* label;
        std::function<Result<void>()> load;
    };
    const Step steps[] = {
        {"Init PLCDefintion", [this] { return PLCDefintion->Init(); }},
        {"Init PLCTypes", [this] { return PLCTypes->Init(); }},
        {"Init ProtocolHandler", [this] { return ProtocolHandler->Init(); }},
        {"Init Platforms", [this] { return Platforms->Init(); }},
    };
    for (const auto& step : steps) {
        // The first failing loader ends the loading: if PLCTypes fails, ProtocolHandler and
        // Platforms are not loaded.
        auto loaded = step.load();
        if (!loaded) {
            progress_.SetError(step.label, loaded.error());
            return loaded;
        }
    }
    return {};
}

}  // namespace kodrun::service
