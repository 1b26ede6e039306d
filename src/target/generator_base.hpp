#pragma once
// What all target generators share: their setters and the list of libraries the project must reference.
#include <optional>
#include <string>
#include <vector>

#include "catalogue/library_infos.hpp"
#include "common/progress.hpp"
#include "target/generator.hpp"

namespace kodrun::target {

// The version without every run of characters other than digits and "." ("V1.2.3b" is "1.2.3").
std::string CleanLibraryVersion(const std::string& version);

class GeneratorBase : public Generator {
  public:
    void AddMainLibraryInformation(const catalogue::PLCGeneral& general,
                                   const std::string& library_dir) override;
    // Per application in order, its builder's libraries below the remote-IO root; an application without a
    // builder adds nothing, a builder without a list ends the walk. Duplicates are kept.
    void AddRIOLibrariesInformation(const catalogue::PLCDefinition& definition,
                                    const iomap::IOMapBuilderList& builders,
                                    const std::string& rio_libs_dir) override;
    const std::string& GetProjectDir() const override { return ProjectPath; }
    void SetGeneratorCfgDir(const std::string& folder) override { GeneratorCfgDir = folder; }
    void SetGeneratorUrl(const std::string& address) override { GeneratorUrl = address; }
    void SetProjectDir(const std::string& folder) override { ProjectPath = folder; }
    void SetProtocols(const catalogue::PlatformProtocols& protocols) override { Protocols = protocols; }
    void SetTemplateDir(const std::string& folder) override { TemplateDir = folder + "/" + template_folder_; }
    void SetXMLExportName(const std::string& name) override { XMLExportName = name; }
    void SetXMLImportNameApp(const std::string& name) override { XMLImportNameApp = name; }

    std::string ProjectName;
    std::string ProjectPath;
    std::string GeneratorUrl;
    std::string GeneratorCfgDir;
    std::optional<std::vector<catalogue::LibraryInfos>> LibraryInfos;
    std::optional<catalogue::PlatformProtocols> Protocols;
    std::string TemplateDir;
    std::string XMLImportNameApp;
    std::string XMLExportName;

  protected:
    // template_folder: the platform's sub-folder of the template folder; clean_main_version: whether the
    // main library's version is cleaned like the remote-IO ones.
    GeneratorBase(std::string project_name, Progress& progress, std::string template_folder,
                  bool clean_main_version)
        : ProjectName(std::move(project_name)),
          server(progress),
          template_folder_(std::move(template_folder)),
          clean_main_version_(clean_main_version) {}

    void AddLibrary(catalogue::LibraryInfos library);

    Progress& server;

  private:
    std::string template_folder_;
    bool clean_main_version_;
};

}  // namespace kodrun::target
