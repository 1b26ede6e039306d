#pragma once
// The target-generator factory: knows the project folder and the generator's own address, and keeps
// the CODESYS processes of all generations.
#include <memory>
#include <string>

#include "catalogue/plc_definition.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"
#include "target/generator.hpp"
#include "target/generator_codesys.hpp"
#include "target/watcher.hpp"

namespace kodrun::target {

class GeneratorHandler {
  public:
    GeneratorHandler(std::string project_dir, Progress& progress, HandshakeSettings settings = {})
        : project_dir_(std::move(project_dir)), progress_(progress), settings_(settings) {}

    const std::string& ProjectDir() const { return project_dir_; }
    void SetGeneratorUrl(std::string url) { generator_url_ = std::move(url); }
    const std::string& GeneratorUrl() const { return generator_url_; }

    // The generator of the definition's platform (any case); others fail with "platform '%s' not
    // implemented".
    Result<std::unique_ptr<Generator>> GetTargetSystem(const std::string& project_name,
                                                       const catalogue::PLCDefinition& definition);

    // Refuses, before anything is written, a project the platform's target could not be handed: where
    // CODESYS is started through the command interpreter, characters it acts on may not be in its paths.
    Result<void> CheckProject(const std::string& project_name,
                              const catalogue::PLCDefinition& definition) const;

    // Ends the CODESYS processes the service started; called when the service shuts down.
    void Shutdown() { watchers_.Shutdown(); }

  private:
    std::string project_dir_;
    std::string generator_url_;
    Progress& progress_;
    HandshakeSettings settings_;
    WatcherTable watchers_;
};

// An empty project option becomes the working directory followed by "/proj", written back into it.
Result<std::unique_ptr<GeneratorHandler>> NewGeneratorHandler(std::string& project_dir, Progress& progress,
                                                              HandshakeSettings settings = {});

}  // namespace kodrun::target
