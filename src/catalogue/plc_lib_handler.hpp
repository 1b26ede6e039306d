#pragma once
// The PLC library catalogue folder: its versions, the declarations of one generation and the folder
// and namespace names derived from a library version.
#include <string>
#include <vector>

#include "catalogue/plc_general.hpp"
#include "catalogue/plc_lib.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"

namespace kodrun::catalogue {

class PLCLibsHandler {
  public:
    PLCLibsHandler(std::string libs_dir, Progress& progress);

    // The versions of the declaration root ("gen_1.0.5" gives "1.0.5"), in name order.
    Result<std::vector<std::string>> GetPLCLibGenVersions() const;
    // Every declaration of every version; the first unreadable folder or file ends the load.
    Result<PLCLibs> InitGen(const PLCGeneral& general) const;

    std::string GetBaseGenDir() const;
    std::string GetLibGenDir(const std::string& version) const;
    // The compiled library of a platform: "<libs>/codesys/lib_1.0.5".
    std::string GetLibDir(const std::string& platform, const std::string& version) const;

    // "NorvikLib" and "1.0.5" give "NorvikLib_1_0_5".
    static std::string GetLibNamespace(const std::string& name, const std::string& version);
    static std::string ToGenVersion(const std::string& version);
    static std::string ToLibVersion(const std::string& version);

    const std::string& LibsDir() const { return libs_dir_; }

  private:
    std::string libs_dir_;
    Progress& progress_;
};

}  // namespace kodrun::catalogue
