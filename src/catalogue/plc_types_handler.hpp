#pragma once
// The PLC types of the platforms, one type file per platform.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "catalogue/plc_type.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"

namespace kodrun::catalogue {

class PLCTypesHandler {
  public:
    PLCTypesHandler(std::filesystem::path type_dir, Progress& progress);

    Result<void> Init();

    Result<PLCType> GetTypesByPlatform(const std::string& platform) const;
    // The platform's PLC list as its JSON text (what encoding GetTypesByPlatform's PLCs gives, bytes that
    // are no UTF-8 replaced), encoded once by Init: the types route answers it on every request and the
    // types never change after loading. Valid until the next Init; the same error as GetTypesByPlatform.
    Result<std::string_view> GetPLCsJson(const std::string& platform) const;
    // The first PLC of the platform whose name matches exactly.
    Result<PLC> GetPLCType(const std::string& platform, const std::string& type_name) const;

    const std::map<std::string, PLCType>& Types() const { return types_; }
    const std::filesystem::path& TypeDir() const { return type_dir_; }

  private:
    std::filesystem::path type_dir_;
    Progress& progress_;
    std::map<std::string, PLCType> types_;
    std::map<std::string, std::string> plcs_json_;
};

}  // namespace kodrun::catalogue
