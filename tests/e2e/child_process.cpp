/*
 * Starts programs as child processes, each in a process group of its own, and uses xmllint to
 * check generated documents. Output goes to files in the working folder, where callers can read it
 * while the program runs. The build and source folders are fixed at compile time by macros.
 */
#include "child_process.hpp"

#include <csignal>
#include <fstream>
#include <sstream>

#include <boost/process.hpp>

namespace kodrun::e2e {

namespace bp = boost::process;

// The group is held beside the child so that processes the child started can be ended with it.
struct ServiceProcess::Impl {
    bp::group group;
    bp::child child;
};

ServiceProcess::ServiceProcess(const std::vector<std::string>& args, const std::filesystem::path& dir,
                               const std::string& program)
    : impl_(std::make_unique<Impl>()) {
    std::filesystem::path path(program);
    if (!path.is_absolute()) path = BinaryDir() / program;
    const std::string name = path.filename().string();
    impl_->child = bp::child(path.string(), bp::args(args), bp::start_dir(dir.string()),
                             bp::std_out > (dir / (name + ".out")).string(),
                             bp::std_err > (dir / (name + ".err")).string(), impl_->group);
}

ServiceProcess::~ServiceProcess() {
    std::error_code ignored;
    // Asked before the group is terminated, so that only a child still running then is waited for.
    // The error_code overloads keep the destructor from throwing.
    const bool running = impl_->child.running(ignored);
    impl_->group.terminate(ignored);  // also what the program started and left behind
    if (running) impl_->child.wait(ignored);
}

void ServiceProcess::Interrupt() {
    ::kill(impl_->child.id(), SIGINT);
}

std::optional<int> ServiceProcess::WaitExit(std::chrono::milliseconds limit) {
    if (!impl_->child.wait_for(limit)) return std::nullopt;
    return impl_->child.exit_code();
}

bool ServiceProcess::Running() {
    return impl_->child.running();
}

std::optional<std::string> SchemaProblems(const std::filesystem::path& document) {
    const auto schema = SourceDir() / ".." / "shared" / "schemas" / "tc6_xml_v201.xsd";
    const auto xmllint = bp::search_path("xmllint");
    // Nothing means the check could not be made, which callers must tell apart from the empty
    // string of a valid document.
    if (!std::filesystem::exists(schema) || xmllint.empty()) return std::nullopt;
    std::ifstream in(document, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both names have eight characters and the new one does not contain the old, so searching
    // again from the same position moves on to the next occurrence.
    for (size_t at = text.find("tc6_0200"); at != std::string::npos; at = text.find("tc6_0200", at)) {
        text.replace(at, 8, "tc6_0201");
    }
    const auto rewritten = document.parent_path() / (document.stem().string() + ".tc6_0201.xml");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(rewritten, std::ios::binary) << text;
    bp::ipstream errors;
    const int status = bp::system(xmllint, "--noout", "--schema", schema.string(), rewritten.string(),
                                  bp::std_out > bp::null, bp::std_err > errors);
    std::ostringstream messages;
    messages << errors.rdbuf();
    std::filesystem::remove(rewritten);
    return status == 0 ? std::string() : messages.str();
}

std::filesystem::path FindProgram(const std::string& name) {
    return bp::search_path(name).string();
}

std::filesystem::path BinaryDir() {
    return KODRUN_BINARY_DIR;
}
std::filesystem::path SourceDir() {
    return KODRUN_SOURCE_DIR;
}

}  // namespace kodrun::e2e
