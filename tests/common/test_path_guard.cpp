// The path guard: which names may become a file or folder name, and that a guarded path stays in
// its root folder even through symbolic links.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/path_guard.hpp"
#include "temp_folder.hpp"

namespace kodrun {
namespace {

namespace fs = std::filesystem;
using catalogue::test_support::TempFolder;

TEST(CheckName, AcceptsPlainNames) {
    for (const char* name : {"DemoPlant", "PLC1_Modbusmapping.json", "Site_PLC1.xml", ".hidden", "a b",
                             "Anlage Süd", "CONSOLE", "COM10", "LPT", "nul_1", "x.CON"}) {
        EXPECT_TRUE(CheckName(name, "project name")) << name;
    }
}

TEST(CheckName, RefusesWhatCouldLeaveOrMisnameTheFolder) {
    struct Case {
        std::string name;
        const char* reason;
    };
    const Case cases[] = {
        {"", "it must not be empty"},
        {".", "it must not be '.' or '..'"},
        {"..", "it must not be '.' or '..'"},
        {"a/b", "it must not contain a path separator"},
        {"/etc", "it must not contain a path separator"},
        {"..\\cfg", "it must not contain a path separator"},
        {"C:", "it must not start with a drive prefix"},
        {"c:proj", "it must not start with a drive prefix"},
        {"file.txt:stream", "it must not contain ':'"},
        {"what?", "it must not contain '?'"},
        {"a*b", "it must not contain '*'"},
        {"a<b", "it must not contain '<'"},
        {"name.", "it must not end with a dot or a blank"},
        {"name ", "it must not end with a dot or a blank"},
        {"CON", "it must not be the device name 'CON'"},
        {"prn", "it must not be the device name 'PRN'"},
        {"Aux.txt", "it must not be the device name 'AUX'"},
        {"nul.tar.gz", "it must not be the device name 'NUL'"},
        {"COM1", "it must not be the device name 'COM1'"},
        {"lpt9.log", "it must not be the device name 'LPT9'"},
        {"CON .txt", "it must not be the device name 'CON'"},
        {"COM¹", "it must not be the device name 'COM¹'"},
        {std::string("a\nb"), "it must not contain control characters"},
        {std::string("a\0b", 3), "it must not contain control characters"},
        {"tab\there", "it must not contain control characters"},
    };
    for (const auto& c : cases) {
        auto checked = CheckName(c.name, "project name");
        ASSERT_FALSE(checked) << c.name;
        EXPECT_NE(checked.error().text.find(c.reason), std::string::npos)
            << c.name << ": " << checked.error().text;
    }
}

TEST(CheckName, ErrorNamesWhatAndTheNameWithControlCharactersVisible) {
    EXPECT_EQ(CheckName("a/b", "project name").error().text,
              "invalid project name 'a/b': it must not contain a path separator");
    EXPECT_EQ(CheckName("x\ny", "application name").error().text,
              "invalid application name 'x\\x0ay': it must not contain control characters");
}

TEST(GuardedPath, JoinsCheckedPartsUnderTheRoot) {
    struct Case {
        fs::path root;
        std::initializer_list<std::string_view> parts;
        fs::path expected;
    };
    const Case cases[] = {
        {"/srv/proj", {"DemoPlant", "cfg", "PLC1.xml"}, "/srv/proj/DemoPlant/cfg/PLC1.xml"},
        {"/srv/proj/", {"DemoPlant"}, "/srv/proj/DemoPlant"},
        {"../proj", {"DemoPlant", "plc"}, "../proj/DemoPlant/plc"},
        {"/srv/./proj", {"a"}, "/srv/proj/a"},
        {"/srv/proj", {}, "/srv/proj"},
        {"/srv/proj/../out", {"a"}, "/srv/out/a"},
        {"a/..", {"x"}, "x"},
        // An existing relative root with nothing below it made yet.
        {".", {"kodrun_not_made"}, "kodrun_not_made"},
    };
    for (const auto& c : cases) {
        auto path = GuardedPath(c.root, c.parts);
        ASSERT_TRUE(path) << c.root << ": " << path.error().text;
        EXPECT_EQ(*path, c.expected);
    }
}

TEST(GuardedPath, RefusesAnUncheckedPartOrAnEmptyRoot) {
    EXPECT_EQ(GuardedPath("/srv/proj", {"DemoPlant", "..", "x"}).error().text,
              "invalid path element '..': it must not be '.' or '..'");
    EXPECT_EQ(GuardedPath("/srv/proj", {"C:\\Windows"}).error().text,
              "invalid path element 'C:\\Windows': it must not contain a path separator");
    EXPECT_EQ(GuardedPath("", {"a"}).error().text, "invalid root folder '': it must not be empty");
}

class GuardedPathLinks : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.Write("root/inside/keep.txt", "");
        folder.Write("outside/secret.txt", "");
        std::error_code code;
        fs::create_directory_symlink(folder.Path() / "outside", Root() / "escape", code);
#ifdef _WIN32
        if (code)
            GTEST_SKIP() << "the standard library makes no symbolic links on Windows: " << code.message();
#endif
        ASSERT_FALSE(code) << code.message();
        fs::create_directory_symlink(Root() / "inside", Root() / "shortcut");
        fs::create_symlink(folder.Path() / "nowhere", Root() / "dangling");
    }
    fs::path Root() const {
        return folder.Path() / "root";
    }

    TempFolder folder;
};

TEST_F(GuardedPathLinks, RefusesALinkInsideTheRootThatLeadsOutside) {
    auto path = GuardedPath(Root(), {"escape", "secret.txt"});
    ASSERT_FALSE(path);
    EXPECT_NE(path.error().text.find("leads outside its root folder"), std::string::npos)
        << path.error().text;
    EXPECT_FALSE(GuardedPath(Root(), {"escape"}));
}

TEST_F(GuardedPathLinks, RefusesADanglingLinkThatCouldBeCreatedThrough) {
    auto path = GuardedPath(Root(), {"dangling", "new.txt"});
    ASSERT_FALSE(path);
    EXPECT_NE(path.error().text.find("passes the dangling link"), std::string::npos) << path.error().text;
}

TEST_F(GuardedPathLinks, AcceptsLinksThatStayInsideAndPathsNotYetMade) {
    EXPECT_EQ(GuardedPath(Root(), {"shortcut", "keep.txt"}).value(), Root() / "shortcut" / "keep.txt");
    EXPECT_EQ(GuardedPath(Root(), {"new", "cfg", "a.xml"}).value(), Root() / "new" / "cfg" / "a.xml");
}

TEST_F(GuardedPathLinks, ARootThatIsItselfALinkIsResolvedOnBothSides) {
    fs::create_directory_symlink(Root(), folder.Path() / "root_link");
    EXPECT_TRUE(GuardedPath(folder.Path() / "root_link", {"inside", "keep.txt"}));
    EXPECT_FALSE(GuardedPath(folder.Path() / "root_link", {"escape", "secret.txt"}));
}

}  // namespace
}  // namespace kodrun
