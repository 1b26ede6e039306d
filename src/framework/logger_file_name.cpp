/*
 * Works out the log file's name from a path setting and the program path, which a mutex guards.
 */
#include "framework/logger_file_name.hpp"

#include "common/utf8_path.hpp"

#include <filesystem>
#include <mutex>

namespace kodrun::framework {
namespace {

std::mutex program_path_mutex;
std::string program_path = "kodrunx";

}  // namespace

void SetProgramPath(std::string_view path) {
    std::lock_guard lock(program_path_mutex);
    program_path = std::string(path);
}

std::string ProgramFileName() {
    std::lock_guard lock(program_path_mutex);
    return Utf8Of(PathFromUtf8(program_path).filename());
}

// With program "/opt/service.exe", "logs/" gives "logs/service.log", while "logs/a.log" is
// returned unchanged. A name without a dot is used whole.
std::string LogFileName(std::string_view path) {
    if (path.find(".log") != std::string_view::npos) return std::string(path);
    std::string name = ProgramFileName();
    name = name.substr(0, name.find('.'));
    return std::string(path) + name + ".log";
}

}  // namespace kodrun::framework
