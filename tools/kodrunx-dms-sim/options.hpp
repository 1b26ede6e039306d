#pragma once
// The command line of kodrunx-dms-sim.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace kodrun::dmssim {

struct Options {
    std::string Host = "127.0.0.1";
    // The service's default DMS address is this port on the loopback interface.
    uint16_t Port = 9020;
    std::string Path = "/json_data";
    std::string PlantFile = "../demo/plant.json";
    std::string SaveFile;
    std::string LogFile;
    size_t PageLimit = 0;
    // Set by -help; Usage holds the text to print.
    bool Help = false;
    std::string Usage;
};

// Options are written "-port 0", "--port 0", "-port=0" or "--port=0"; other words, and everything after
// "--", are not read. The error names the option and what is wrong.
Result<Options> ParseOptions(const std::vector<std::string>& arguments);

}  // namespace kodrun::dmssim
