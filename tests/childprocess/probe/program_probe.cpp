// The program the child-process tests start; its first argument says what it does:
//   args A B ...   each argument on a line of its own on standard output
//   cwd            its working folder
//   both           a line on standard output and one on standard error
//   flood N        N lines on standard error, then "done" on standard output
//   exit N         nothing; exit code N
//   wait           "ready", then waits until it is ended
//   tree           starts a copy of itself that waits, in this one's process group and with its output
//                  streams; says "started" and waits
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "common/program_arguments.hpp"
#include "test_program.hpp"

namespace {

using kodrun::test_support::Output;
using kodrun::test_support::TestProgram;

[[noreturn]] void WaitForever() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments = kodrun::ProgramArguments(argc, argv);
    arguments.erase(arguments.begin());
    const std::string mode = arguments.empty() ? "" : arguments[0];
    const std::string value = arguments.size() > 1 ? arguments[1] : "";
    if (mode == "args") {
        for (size_t i = 1; i < arguments.size(); ++i) std::cout << arguments[i] << "\n";
    } else if (mode == "cwd") {
        const auto folder = std::filesystem::current_path().u8string();
        std::cout << std::string(folder.begin(), folder.end()) << "\n";
    } else if (mode == "both") {
        std::cout << "to out" << std::endl;
        std::cerr << "to err" << std::endl;
    } else if (mode == "flood") {
        const std::string line(100, 'x');
        for (int i = std::stoi(value); i > 0; --i) std::cerr << line << "\n";
        std::cerr.flush();
        std::cout << "done" << std::endl;
    } else if (mode == "exit") {
        return std::stoi(value);
    } else if (mode == "wait") {
        std::cout << "ready" << std::endl;
        WaitForever();
    } else if (mode == "tree") {
        auto copy = TestProgram::Start({argv[0], {"wait"}, {}, Output::Inherit(), Output::Inherit(), false});
        if (!copy) {
            std::cerr << copy.error().text << std::endl;
            return 1;
        }
        std::cout << "started" << std::endl;
        WaitForever();
    } else {
        std::cerr << "unknown mode '" << mode << "'" << std::endl;
        return 2;
    }
    return 0;
}
