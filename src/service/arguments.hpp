#pragma once
// The option values handed to the generation configuration. Each field refers to the stored option so
// that Init can write a default back into it.
#include <string>

#include "service/command_line.hpp"

namespace kodrun::service {

struct Arguments {
    std::string& DefinitionDir;
    std::string& DiscoveryHost;
    std::string& IOMapConfigDir;
    std::string& RIOLibsDir;
    std::string& LibraryDir;
    std::string& LogPath;
    std::string& LogType;
    std::string& Password;
    std::string& PlatformFile;
    std::string& ProjectDir;
    std::string& ProtocolDir;
    std::string& Service;
    std::string& TemplateDir;
    std::string& TypeDir;
    std::string& Url;
    std::string& UserName;
    int& CodesysRequestMinutes;
    int& CodesysLineMiB;
};

// url is the composed listen address; it must outlive the Arguments like the options do.
inline Arguments MakeArguments(Options& options, std::string& url) {
    return Arguments{options.plcdef,
                     options.discovery,
                     options.iobuilder_config,
                     options.riolibs_dir,
                     options.plclibs,
                     options.log_path,
                     options.log_type,
                     options.password,
                     options.platforms,
                     options.project,
                     options.protocols,
                     options.service,
                     options.templates,
                     options.plctype,
                     url,
                     options.username,
                     options.codesys_request_minutes,
                     options.codesys_line_mib};
}

}  // namespace kodrun::service
