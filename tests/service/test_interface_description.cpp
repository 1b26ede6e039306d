// The OpenAPI description names exactly the routes the service serves, the status channel included.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "common/utf8_path.hpp"
#include "framework/status_server.hpp"
#include "service/kodrun_config.hpp"
#include "service/page_controller.hpp"
#include "service/routes.hpp"
#include "temp_folder.hpp"

namespace kodrun::service {
namespace {

using Routes = std::set<std::pair<std::string, std::string>>;

// "/v1/platforms/:platform/types" in the description's form, "/v1/platforms/{platform}/types".
std::string DescriptionPath(const std::string& route) {
    std::string path;
    for (size_t at = 0; at < route.size();) {
        if (route[at] == ':') {
            // A parameter in the last segment has no slash after it; find then gives npos, which
            // the minimum turns into the route's length.
            const size_t end = std::min(route.find('/', at), route.size());
            path += "{" + route.substr(at + 1, end - at - 1) + "}";
            // Stops on the slash, not past it, so the next turn copies it like any other
            // character.
            at = end;
        } else {
            path += route[at++];
        }
    }
    return path;
}

Routes DescribedRoutes() {
    const YAML::Node description =
        YAML::LoadFile(Utf8Of(PathFromUtf8(KODRUN_SOURCE_DIR) / "docs" / "openapi.yaml"));
    Routes routes;
    for (const auto& path : description["paths"]) {
        for (const auto& item : path.second) {
            std::string method = item.first.as<std::string>();
            // These keys stand beside the methods in a path item. Any other key counts as a
            // method, so a new key of this kind must be added here.
            if (method == "parameters" || method == "summary" || method == "description") continue;
            // Brings "get" to the served form "GET"; the cast is needed because toupper is
            // undefined for negative char values.
            for (auto& c : method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            routes.emplace(method, path.first.as<std::string>());
        }
    }
    return routes;
}

// Registered as start-up registers them, on a server that serves (the status channel joins then).
Routes ServedRoutes() {
    // Declared before the server so that it is destroyed after it, since the log path lies inside.
    catalogue::test_support::TempFolder folder;
    framework::Config config;
    config.URL = "127.0.0.1:0";
    config.LogPath = Utf8Of(folder.Path()) + "/";
    auto status_server = framework::StatusServer::NewServer(config);
    EXPECT_TRUE(status_server) << status_server.error().text;
    // The expectation above only records the failure, and a fatal assertion cannot be used in a
    // function that returns a value.
    if (!status_server) return {};
    framework::Server reporter("KodrunX", status_server->get());
    KodrunConfig kodrun(reporter);
    RegisterRoutes(reporter, kodrun);
    RegisterPageRoutes(reporter, "");
    std::thread serving([&reporter] { (void)reporter.Run(); });
    EXPECT_TRUE((*status_server)->Server().WaitServing(std::chrono::seconds(60)));
    Routes routes;
    for (const auto& [method, path] : (*status_server)->Server().RegisteredRoutes()) {
        routes.emplace(method, DescriptionPath(path));
    }
    (*status_server)->Server().Shutdown();
    // The thread holds reporter by reference, and destroying a std::thread that is still joinable
    // terminates the process.
    serving.join();
    return routes;
}

TEST(InterfaceDescription, NamesEveryServedRouteAndNoOther) {
    const Routes described = DescribedRoutes();
    const Routes served = ServedRoutes();
    for (const auto& [method, path] : served) {
        EXPECT_TRUE(described.count({method, path})) << method << " " << path << " is not described";
    }
    for (const auto& [method, path] : described) {
        EXPECT_TRUE(served.count({method, path})) << method << " " << path << " is described but not served";
    }
    // Fixed routes guard against two empty sets, for which both loops above would pass without
    // checking anything.
    EXPECT_TRUE(served.count({"GET", "/v1/status"}));
    EXPECT_TRUE(served.count({"GET", "/v1/openapi.yaml"}));
}

}  // namespace
}  // namespace kodrun::service
