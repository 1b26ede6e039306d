// An installed kodrunx (<prefix>/bin/kodrunx beside <prefix>/share/kodrunx) started from a folder without
// the bundled configuration: every path option, of the service and of "generate" alike, defaults to the
// installed configuration, never to the build folder's "../cfg/KodrunX".
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "common/file_io.hpp"
#include "running_service.hpp"

namespace kodrun::e2e {
namespace {

using namespace std::chrono_literals;

// Option name -> default, as the usage text shows them.
std::map<std::string, std::string> UsageDefaults(const std::string& usage) {
    std::map<std::string, std::string> defaults;
    const std::regex option(R"re(\n  -([a-z_-]+) string\n[^\n]*\(default "([^"]*)"\))re");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator();
         ++it) {
        defaults[(*it)[1].str()] = (*it)[2].str();
    }
    return defaults;
}

std::string HelpText(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::filesystem::path& dir) {
    {
        ServiceProcess process(args, dir, program.string());
        EXPECT_EQ(process.WaitExit(60s), std::optional<int>(0));
    }
    auto out = ReadTextFile(dir / (program.filename().string() + ".out"));
    return out ? *out : std::string();
}

TEST(InstalledDefaults, EveryPathOptionOfTheServiceAndOfGenerateNamesTheInstalledConfiguration) {
    TempDir root("installed-defaults");
    const auto prefix = root.Path() / "usr";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "kodrunx" / "cfg");
    std::filesystem::create_directories(root.Path() / "empty");
#ifdef _WIN32
    const std::string program_name = "kodrunx.exe";
#else
    const std::string program_name = "kodrunx";
#endif
    // A copy: the program finds its prefix through its own file, which a link would resolve to build/.
    std::filesystem::copy_file(BinaryDir() / program_name, prefix / "bin" / program_name);
    std::filesystem::copy(SourceDir() / "cfg" / "KodrunX", prefix / "share" / "kodrunx" / "cfg" / "KodrunX",
                          std::filesystem::copy_options::recursive);
    const auto installed =
        (prefix / "share" / "kodrunx" / "cfg" / "KodrunX").lexically_normal().generic_string();

    // Each path option of the configuration with its folder below the configuration root.
    const std::map<std::string, std::string> below_root = {
        {"plcdef", "/PLCDefinitions"},         {"plctype", "/PLCTypes"},
        {"platforms", "/platforms.yaml"},      {"plclibs", "/PLCLibs"},
        {"protocols", "/PLCProtocols"},        {"templates", "/templates"},
        {"iobuilder-config", "/IOMapBuilder"}, {"riolibs-dir", "/RIOLibs"},
    };
    struct Command {
        const char* name;
        std::vector<std::string> args;
    };
    for (const Command& command :
         {Command{"service", {"-help"}}, Command{"generate", {"generate", "-help"}}}) {
        SCOPED_TRACE(command.name);
        const auto defaults =
            UsageDefaults(HelpText(prefix / "bin" / program_name, command.args, root.Path() / "empty"));
        ASSERT_FALSE(defaults.empty());
        for (const auto& [option, folder] : below_root) {
            ASSERT_TRUE(defaults.count(option)) << option;
            EXPECT_EQ(std::filesystem::path(defaults.at(option)).generic_string(), installed + folder)
                << option;
        }
        EXPECT_EQ(defaults.at("project"), "proj");
        // Also options added later: none may still name the build folder's configuration.
        for (const auto& [option, value] : defaults) {
            EXPECT_EQ(value.find("../"), std::string::npos) << option << " defaults to " << value;
        }
    }
}

}  // namespace
}  // namespace kodrun::e2e
