/*
 * Checks how the default configuration and project folders are chosen and then written into the
 * options. ResolveDefaultRoots picks them from the program's path and the working folder, and
 * ApplyDefaultRoots moves the default paths under the chosen configuration folder. It has to run
 * before ParseCommandLine, so that a path given by the user replaces the moved default.
 */
#include <gtest/gtest.h>

#include "common/utf8_path.hpp"
#include "service/command_line.hpp"
#include "service/default_roots.hpp"
#include "temp_folder.hpp"

namespace kodrun::service {
namespace {

using catalogue::test_support::TempFolder;

TEST(DefaultRoots, InstalledConfigurationOnlyWhenTheBuildFolderOneIsAbsent) {
    TempFolder folder;
    const auto root = folder.Path();
    // Lays out an installed tree, a bin folder without a share folder and a source tree. Only the
    // folders matter to the choice, so the files have minimal content.
    folder.Write("usr/share/kodrunx/cfg/KodrunX/platforms.yaml", "platforms: []\n");
    folder.Write("opt/kx/bin/kodrunx", "");  // installed without its share folder
    folder.Write("src/cfg/KodrunX/platforms.yaml", "platforms: []\n");
    std::filesystem::create_directories(root / "src" / "build");
    std::filesystem::create_directories(root / "elsewhere");
    const std::string installed = Utf8Of(root / "usr" / "share" / "kodrunx" / "cfg" / "KodrunX");

    struct Case {
        const char* name;
        std::filesystem::path executable;
        std::filesystem::path working_dir;
        std::string config;
        std::string project;
    };
    // In the second row both configurations exist, and the one reachable from the working folder
    // wins. In the last two rows neither is found, and the relative defaults stay although nothing
    // lies there.
    const Case cases[] = {
        {"installed, started elsewhere", root / "usr/bin/kodrunx", root / "elsewhere", installed, "proj"},
        {"installed, started in a build folder", root / "usr/bin/kodrunx", root / "src/build",
         "../cfg/KodrunX", "../proj"},
        {"build folder program", root / "src/build/kodrunx", root / "elsewhere", "../cfg/KodrunX", "../proj"},
        {"bin without share", root / "opt/kx/bin/kodrunx", root / "elsewhere", "../cfg/KodrunX", "../proj"},
    };
    for (const auto& c : cases) {
        auto roots = ResolveDefaultRoots(c.executable, c.working_dir);
        EXPECT_EQ(roots.Config, c.config) << c.name;
        EXPECT_EQ(roots.Project, c.project) << c.name;
    }
}

TEST(DefaultRoots, RebaseTheDefaultsAndLetTheCommandLineWin) {
    Options options;
    // Begins with the same characters as ../cfg/KodrunX but names another folder, so the rebase
    // must compare whole folder names and leave it alone.
    options.templates = "../cfg/KodrunXY/templates";  // shares the text, not the folder
    ApplyDefaultRoots({"/usr/share/kodrunx/cfg/KodrunX", "proj"}, options);
    // The given -plctype equals the old default text on purpose: it must stay as typed, which
    // holds because the rebase is already done when it is parsed.
    ASSERT_EQ(
        ParseCommandLine({"-plctype", "../cfg/KodrunX/PLCTypes", "-platforms", "mine.yaml"}, options).outcome,
        ParseOutcome::Run);

    // From here on, options the command line did not name: the part after ../cfg/KodrunX is kept
    // and only the root in front of it changes.
    EXPECT_EQ(options.plcdef, "/usr/share/kodrunx/cfg/KodrunX/PLCDefinitions");
    EXPECT_EQ(options.plclibs, "/usr/share/kodrunx/cfg/KodrunX/PLCLibs");
    EXPECT_EQ(options.protocols, "/usr/share/kodrunx/cfg/KodrunX/PLCProtocols");
    EXPECT_EQ(options.iobuilder_config, "/usr/share/kodrunx/cfg/KodrunX/IOMapBuilder");
    EXPECT_EQ(options.riolibs_dir, "/usr/share/kodrunx/cfg/KodrunX/RIOLibs");
    EXPECT_EQ(options.web, "") << "the page built into the program";
    EXPECT_EQ(options.project, "proj");
    EXPECT_EQ(options.templates, "../cfg/KodrunXY/templates");
    EXPECT_EQ(options.plctype, "../cfg/KodrunX/PLCTypes");
    EXPECT_EQ(options.platforms, "mine.yaml");
}

}  // namespace
}  // namespace kodrun::service
