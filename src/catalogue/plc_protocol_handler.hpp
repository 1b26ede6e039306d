/*
 * Declares the owner of the loaded protocols: Init fills the map, and the lookups read it without
 * touching the disk.
 */
#pragma once
// The protocols of the platforms, one protocol file per platform.
#include <filesystem>
#include <map>
#include <string>

#include "catalogue/protocols.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"

namespace kodrun::catalogue {

class PLCProtocolHandler {
  public:
    PLCProtocolHandler(std::filesystem::path protocols_dir, Progress& progress);

    Result<void> Init();

    Result<PlatformProtocols> GetProtocolsByPlatform(const std::string& platform) const;

    // Refers to the handler's own map, so it shows what a later Init changes and must not outlive
    // the handler.
    const std::map<std::string, PlatformProtocols>& Protocols() const { return protocols_; }
    const std::filesystem::path& ProtocolsDir() const { return protocols_dir_; }

  private:
    std::filesystem::path protocols_dir_;
    Progress& progress_;
    std::map<std::string, PlatformProtocols> protocols_;
};

}  // namespace kodrun::catalogue
