/*
 * Gives three platforms a common base whose Generate reports an error, while the setters and
 * library methods of GeneratorBase keep working. The final classes differ only in the template
 * folder and the platform word they pass up.
 */
#pragma once
// Platforms whose engineering tool is not automated yet: they keep the library bookkeeping and report
// that generation is not implemented.
#include <string>

#include "target/generator_base.hpp"

namespace kodrun::target {

class PendingGenerator : public GeneratorBase {
  public:
    GenerateResult Generate(const catalogue::PLCDefinition& definition, const catalogue::PLC& plc) override;
    void SetXMLImportNamePLC(const std::string& name) { XMLImportNamePLC = name; }
    void SetXMLImportNameFiles(const std::string& name) { XMLImportNameFiles = name; }

    std::string XMLImportNamePLC;
    std::string XMLImportNameFiles;

  protected:
    // The false handed to the base keeps the main library's version as written: "V1.2" stays
    // "V1.2", while a remote-IO version "V1.2" becomes "1.2".
    PendingGenerator(std::string project_name, Progress& progress, std::string template_folder,
                     std::string platform_word)
        : GeneratorBase(std::move(project_name), progress, std::move(template_folder), false),
          platform_word_(std::move(platform_word)) {}

  private:
    // Used in the error text instead of the definition's platform, so "BECKHOFF" reports "Generate
    // Twincat not implemented".
    std::string platform_word_;
};

class GeneratorLogicals final : public PendingGenerator {
  public:
    GeneratorLogicals(std::string project_name, Progress& progress)
        : PendingGenerator(std::move(project_name), progress, "logicals", "Logicals") {}
};

class GeneratorOrvel final : public PendingGenerator {
  public:
    GeneratorOrvel(std::string project_name, Progress& progress)
        : PendingGenerator(std::move(project_name), progress, "orvel", "Orvel") {}
};

class GeneratorTwincat final : public PendingGenerator {
  public:
    GeneratorTwincat(std::string project_name, Progress& progress)
        : PendingGenerator(std::move(project_name), progress, "twincat", "Twincat") {}
};

}  // namespace kodrun::target
