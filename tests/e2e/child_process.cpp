#include "child_process.hpp"

#include <csignal>

#include <boost/process.hpp>

namespace kodrun::e2e {

namespace bp = boost::process;

struct ServiceProcess::Impl {
    bp::child child;
};

ServiceProcess::ServiceProcess(const std::vector<std::string>& args, const std::filesystem::path& dir,
                               const std::string& program)
    : impl_(std::make_unique<Impl>(Impl{bp::child((BinaryDir() / program).string(), bp::args(args),
                                                  bp::start_dir(dir.string()),
                                                  bp::std_out > (dir / (program + ".out")).string(),
                                                  bp::std_err > (dir / (program + ".err")).string())})) {}

ServiceProcess::~ServiceProcess() {
    if (impl_->child.running()) {
        impl_->child.terminate();
        impl_->child.wait();
    }
}

void ServiceProcess::Interrupt() { ::kill(impl_->child.id(), SIGINT); }

std::optional<int> ServiceProcess::WaitExit(std::chrono::milliseconds limit) {
    if (!impl_->child.wait_for(limit)) return std::nullopt;
    return impl_->child.exit_code();
}

bool ServiceProcess::Running() { return impl_->child.running(); }

std::filesystem::path BinaryDir() { return KODRUN_BINARY_DIR; }
std::filesystem::path SourceDir() { return KODRUN_SOURCE_DIR; }

}  // namespace kodrun::e2e
