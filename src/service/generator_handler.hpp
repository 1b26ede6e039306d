#pragma once
// The target-generator factory: knows the project folder and the generator's own address.
#include <memory>
#include <string>

#include "common/progress.hpp"
#include "common/result.hpp"

namespace kodrun::service {

class GeneratorHandler {
public:
    GeneratorHandler(std::string project_dir, Progress& progress)
        : project_dir_(std::move(project_dir)), progress_(progress) {}

    const std::string& ProjectDir() const { return project_dir_; }
    void SetGeneratorUrl(std::string url) { generator_url_ = std::move(url); }
    const std::string& GeneratorUrl() const { return generator_url_; }

private:
    std::string project_dir_;
    std::string generator_url_;
    [[maybe_unused]] Progress& progress_;  // kept for the generator stages to come
};

// An empty project option becomes the working directory followed by "/proj", written back into it.
Result<std::unique_ptr<GeneratorHandler>> NewGeneratorHandler(std::string& project_dir, Progress& progress);

}  // namespace kodrun::service
