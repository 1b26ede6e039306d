#pragma once
// The service (or another program of the build) as a child process, its output in files beside it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kodrun::e2e {

class ServiceProcess {
  public:
    // Starts the build folder's `program` (or `program` itself when it is an absolute path) with args in
    // `dir`; stdout and stderr go to dir/<program's file name>.out and dir/<program's file name>.err. The
    // destructor ends the program and every process it started. A program that cannot be started counts
    // as ended, with the reason in the .err file.
    ServiceProcess(const std::vector<std::string>& args, const std::filesystem::path& dir,
                   const std::string& program = "kodrunx");
    ~ServiceProcess();

    // Sends the console interrupt (Ctrl+Break on Windows).
    void Interrupt();
    // The exit status, or nothing when the process is still running after the limit.
    std::optional<int> WaitExit(std::chrono::milliseconds limit);
    bool Running();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// xmllint's verdict on a generated document against the public TC6 schema, after its root namespace is
// rewritten from 2.00 to 2.01: empty when valid, else the messages; nothing when the schema or xmllint is
// not on this machine.
std::optional<std::string> SchemaProblems(const std::filesystem::path& document);

std::filesystem::path BinaryDir();
std::filesystem::path SourceDir();

}  // namespace kodrun::e2e
