#include "running_service.hpp"

#include <fstream>
#include <random>
#include <thread>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "test_client.hpp"

namespace kodrun::e2e {

TempDir::TempDir(const std::string& name) {
    std::random_device random;
    // The random number keeps test runs side by side out of each other's folders, even when they
    // use the same name.
    path_ = std::filesystem::temp_directory_path() / ("kodrun-e2e-" + name + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // With an error code a failed removal is ignored instead of thrown; an exception leaving a
    // destructor would end the test program.
    std::filesystem::remove_all(path_, ignored);
}

ReservedPort::ReservedPort() : socket_(io_) {
    socket_.open(asio::ip::tcp::v4());
    // The option has to be set between open and bind: it needs an open socket, and it must be in
    // force when the address is bound.
    socket_.set_option(asio::ip::tcp::socket::reuse_address(true));
    socket_.bind(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port_ = socket_.local_endpoint().port();
}

std::unique_ptr<test_support::FakeHttpServer> DiscoveryStandIn(uint16_t port) {
    return std::make_unique<test_support::FakeHttpServer>(
        [](const test_support::FakeRequest& request) {
            if (request.target == "/login") return test_support::FakeResponse{200, R"({"token":"tok-e2e"})"};
            return test_support::FakeResponse{200, "{}"};
        },
        port);
}

uint16_t PortOfRegistration(const test_support::FakeHttpServer& discovery) {
    for (const auto& request : discovery.Requests()) {
        if (request.target != "/discovery") continue;
        auto url = nlohmann::json::parse(request.body)["url"].get<std::string>();
        return static_cast<uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
    }
    return 0;
}

std::optional<std::string> WaitForLine(const std::filesystem::path& file, const std::string& marker,
                                       ServiceProcess& process, std::chrono::milliseconds limit) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Read before looking at the process, so that a line written just before it ended is seen.
        const bool running = process.Running();
        const std::string text = test_support::ReadLogFile(file.string());
        if (auto at = text.find(marker); at != std::string::npos) {
            const auto from = at + marker.size();
            // Without a newline after the marker the line may still be growing, so it is read
            // again on the next round instead of being returned cut short.
            if (auto end = text.find('\n', from); end != std::string::npos)
                return text.substr(from, end - from);
        }
        // Comes after the read, so even a limit of 0 looks at the file once.
        if (!running || std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

void LayOutCloneFolder(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "build");
#ifdef _WIN32
    // Links need a privilege there that tests do not have: copies instead.
    std::filesystem::copy(SourceDir() / "cfg", root / "cfg", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(BinaryDir() / "kodrunx-codesys-sim.exe",
                               root / "build" / "kodrunx-codesys-sim.exe");
#else
    // Removing the folder later deletes the link and not what it points to, so the source tree's
    // configuration stays.
    std::filesystem::create_directory_symlink(SourceDir() / "cfg", root / "cfg");
    // The demo PLC types start "./kodrunx-codesys-sim" from the working folder, as they do in build/.
    std::filesystem::create_symlink(BinaryDir() / "kodrunx-codesys-sim",
                                    root / "build" / "kodrunx-codesys-sim");
#endif
}

RunningService::RunningService(const std::string& name, std::vector<std::string> extra_args,
                               uint16_t discovery_port)
    : dir_(name) {
    LayOutCloneFolder(dir_.Path());
    std::vector<std::string> args = {"-port",      "0",
                                     "-log-type",  "debug",
                                     "-discovery", "http://127.0.0.1:" + std::to_string(discovery_port),
                                     "-username",  "svc-user",
                                     "-password",  kPassword};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    // The working folder is build/, where Log and Stderr look for their files and where the
    // bundled cfg/ is one level up.
    process_ = std::make_unique<ServiceProcess>(args, dir_.Path() / "build");
}

uint16_t RunningService::WaitServingPort(std::chrono::milliseconds limit) {
    const std::string marker = R"("msg":"serving on http://)";
    const auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto log = Log();
        if (auto at = log.find(marker); at != std::string::npos) {
            const auto end = log.find('"', at + marker.size());
            const auto colon = log.rfind(':', end);
            if (end != std::string::npos && colon > at) {
                return static_cast<uint16_t>(std::stoi(log.substr(colon + 1, end - colon - 1)));
            }
        }
        if (std::chrono::steady_clock::now() >= until || !process_->Running()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Reads the whole file anew on each call, so while the service runs the text can end in the middle
// of a line.
std::string RunningService::Log() const {
    return test_support::ReadLogFile((dir_.Path() / "build" / "kodrunx.log").string());
}

std::string RunningService::Stderr() const {
    return test_support::ReadLogFile((dir_.Path() / "build" / "kodrunx.err").string());
}

}  // namespace kodrun::e2e
