#pragma once
// A library the generated PLC project must reference: the PLC's own library and the remote-IO libraries
// of its IO mapping. The IO mapping produces them and the target generator installs them.
#include <string>

namespace kodrun::catalogue {

struct LibraryInfos {
    std::string Name;
    std::string Version;
    std::string Vendor;
    std::string SourcePath;
};

}  // namespace kodrun::catalogue
