// The path guard: which names may become a file or folder name, and that a guarded path stays in
// its root folder even through symbolic links.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/path_guard.hpp"
#include "temp_folder.hpp"

namespace kodrun {
namespace {

namespace fs = std::filesystem;
using catalogue::test_support::TempFolder;

// Several of these are near misses of the refused device names: CONSOLE and nul_1 merely begin
// with one, COM10 has a digit too many, LPT has none, and x.CON has it after the dot.
TEST(CheckName, AcceptsPlainNames) {
    for (const char* name : {"DemoPlant", "PLC1_Modbusmapping.json", "Site_PLC1.xml", ".hidden", "a b",
                             "Anlage Süd", "CONSOLE", "COM10", "LPT", "nul_1", "x.CON"}) {
        EXPECT_TRUE(CheckName(name, "project name")) << name;
    }
}

// The expected reason is searched for in the error text, so a name refused by a different rule
// than the intended one fails the test too.
TEST(CheckName, RefusesWhatCouldLeaveOrMisnameTheFolder) {
    struct Case {
        std::string name;
        const char* reason;
    };
    // Some names break more than one rule and pin which is reported: '..\cfg' counts as a
    // separator, and 'c:proj' as a drive prefix rather than a ':'. Device names are matched
    // without regard to case and up to the first dot, with blanks before it ignored, so
    // 'nul.tar.gz' is NUL and 'CON .txt' is CON. The text with a zero byte needs its length of 3,
    // or the string would end after the 'a'.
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
    // The newline appears as the four characters \x0a, so the message stays on one line.
    EXPECT_EQ(CheckName("x\ny", "application name").error().text,
              "invalid application name 'x\\x0ay': it must not contain control characters");
}

TEST(GuardedPath, JoinsCheckedPartsUnderTheRoot) {
    struct Case {
        fs::path root;
        std::initializer_list<std::string_view> parts;
        fs::path expected;
    };
    // The expected paths are in normal form: '.' and '..' in the root are resolved and a trailing
    // separator goes. With root 'a/..' and part 'x' the result is 'x', without a leading './'. An
    // empty list of parts gives the root itself.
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

// The parts go through the same rules as CheckName, with "path element" as the name of the thing.
// The bad part stands between two good ones, so checking just the first or the last would not be
// enough.
TEST(GuardedPath, RefusesAnUncheckedPartOrAnEmptyRoot) {
    EXPECT_EQ(GuardedPath("/srv/proj", {"DemoPlant", "..", "x"}).error().text,
              "invalid path element '..': it must not be '.' or '..'");
    EXPECT_EQ(GuardedPath("/srv/proj", {"C:\\Windows"}).error().text,
              "invalid path element 'C:\\Windows': it must not contain a path separator");
    EXPECT_EQ(GuardedPath("", {"a"}).error().text, "invalid root folder '': it must not be empty");
}

// The standard library makes no links on Windows; the system does (in developer mode or as an
// administrator).
void MakeLink(const fs::path& target, const fs::path& link, bool folder) {
#ifdef _WIN32
    const DWORD allow_unprivileged = 0x2;
    // The result is not looked at here; SetUp finds out whether links work by looking for a file
    // through the first one.
    CreateSymbolicLinkW(link.c_str(), target.c_str(),
                        allow_unprivileged | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0));
#else
    // Windows has separate links for files and folders, so the caller has to say which one it
    // wants.
    if (folder) {
        fs::create_directory_symlink(target, link);
    } else {
        fs::create_symlink(target, link);
    }
#endif
}

// Each test gets a root folder with a real folder inside and three links: escape leads to a folder
// beside the root, shortcut stays within the root, and dangling points to a target that does not
// exist.
class GuardedPathLinks : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.Write("root/inside/keep.txt", "");
        folder.Write("outside/secret.txt", "");
        // Made before the other links because it also serves as the probe: its target holds a
        // file, so a usable link shows that file.
        MakeLink(folder.Path() / "outside", Root() / "escape", true);
#ifdef _WIN32
        // Wine answers the call with success and makes no usable link.
        if (!fs::exists(Root() / "escape" / "secret.txt"))
            GTEST_SKIP()
                << "this system makes no usable symbolic links here (developer mode or an administrator "
                   "is needed on Windows; wine makes none)";
#endif
        ASSERT_TRUE(fs::exists(Root() / "escape" / "secret.txt"));
        MakeLink(Root() / "inside", Root() / "shortcut", true);
        MakeLink(folder.Path() / "nowhere", Root() / "dangling", false);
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
    // The link is refused as the last part as well, not just when something below it is asked for.
    EXPECT_FALSE(GuardedPath(Root(), {"escape"}));
}

// An existence check follows links and reports a dangling one as missing, so it could pass for a
// path not yet made. Creating a file through such a link could put it at the link's target, here
// outside the root.
TEST_F(GuardedPathLinks, RefusesADanglingLinkThatCouldBeCreatedThrough) {
    auto path = GuardedPath(Root(), {"dangling", "new.txt"});
    ASSERT_FALSE(path);
    EXPECT_NE(path.error().text.find("passes the dangling link"), std::string::npos) << path.error().text;
}

TEST_F(GuardedPathLinks, AcceptsLinksThatStayInsideAndPathsNotYetMade) {
    // The path comes back with the link's name in it, not resolved to inside/keep.txt.
    EXPECT_EQ(GuardedPath(Root(), {"shortcut", "keep.txt"}).value(), Root() / "shortcut" / "keep.txt");
    EXPECT_EQ(GuardedPath(Root(), {"new", "cfg", "a.xml"}).value(), Root() / "new" / "cfg" / "a.xml");
}

// Were just the full path resolved, root/inside/keep.txt would not lie under the unresolved
// root_link and a good path would be refused. The second check shows that resolving the root does
// not let escape through.
TEST_F(GuardedPathLinks, ARootThatIsItselfALinkIsResolvedOnBothSides) {
    MakeLink(Root(), folder.Path() / "root_link", true);
    EXPECT_TRUE(GuardedPath(folder.Path() / "root_link", {"inside", "keep.txt"}));
    EXPECT_FALSE(GuardedPath(folder.Path() / "root_link", {"escape", "secret.txt"}));
}

}  // namespace
}  // namespace kodrun
