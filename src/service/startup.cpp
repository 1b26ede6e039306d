#include "service/startup.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "service/command_line.hpp"

namespace kodrun::service {

int RunStartup(int argc, char** argv) {
    std::string program = argc > 0 ? argv[0] : "kodrunx";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    Options options;
    auto parsed = ParseCommandLine(args, options);
    if (parsed.outcome == ParseOutcome::Help) {
        std::cout << Usage(program);
        return 0;
    }
    if (parsed.outcome == ParseOutcome::Error) {
        std::cerr << parsed.error << "\n" << Usage(program);
        return 2;
    }
    return 0;
}

}  // namespace kodrun::service
