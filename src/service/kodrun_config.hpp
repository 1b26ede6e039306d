#pragma once
// The generation configuration: owns the catalogue loaders for the life of the process and runs
// generations.
#include <functional>
#include <memory>
#include <string>

#include "catalogue/platform_handler.hpp"
#include "catalogue/plc_definition_handler.hpp"
#include "catalogue/plc_protocol_handler.hpp"
#include "catalogue/plc_types_handler.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"
#include "service/arguments.hpp"
#include "service/generator_handler.hpp"

namespace kodrun::service {

inline constexpr const char* kCfgDir = "../cfg/KodrunX";

class KodrunConfig {
public:
    explicit KodrunConfig(Progress& progress) : progress_(progress) {}

    // Creates the loaders (writing defaults back into empty options), registers nothing itself,
    // loads the catalogue and sets the status to "Idle" when loading succeeded.
    Result<void> Init(Arguments& args);
    Result<void> InitHandlers();

    std::unique_ptr<GeneratorHandler> Generator;
    std::unique_ptr<catalogue::PlatformHandler> Platforms;
    std::unique_ptr<catalogue::PLCDefinitionHandler> PLCDefintion;
    std::unique_ptr<catalogue::PLCProtocolHandler> ProtocolHandler;
    std::unique_ptr<catalogue::PLCTypesHandler> PLCTypes;
    std::string* TemplateDir = nullptr;
    std::string* IOMapConfigDir = nullptr;
    std::string* RIOLibsDir = nullptr;
    std::string* LibraryDir = nullptr;
    std::string CfgDir;

    Progress& progress() { return progress_; }

private:
    Progress& progress_;
};

}  // namespace kodrun::service
