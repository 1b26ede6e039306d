// Writing a file so that a crash never leaves half a file, and what an earlier crash left is cleaned up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "common/file_io.hpp"
#include "temp_folder.hpp"

namespace kodrun {
namespace {

using catalogue::test_support::TempFolder;

TEST(WriteFileAtomically, ReplacesTheFileAndRemovesTemporariesAnEarlierCrashLeft) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path());
    const auto path = folder.Path() / "PLC1_Modbusmapping.json";
    // A crashed write of this file, one of another file and a user's file that only looks alike.
    for (const char* name : {".PLC1_Modbusmapping.json.tmp123456789", ".Other.json.tmp42",
                             ".PLC1_Modbusmapping.json.tmp-notes"}) {
        std::ofstream(folder.Path() / name) << "left over";
    }
    std::ofstream(path) << "an older and longer text";

    ASSERT_TRUE(WriteFileAtomically(path, "new"));

    EXPECT_EQ(*ReadTextFile(path), "new");
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"PLC1_Modbusmapping.json", ".Other.json.tmp42",
                                                     ".PLC1_Modbusmapping.json.tmp-notes"}));
}

TEST(WriteFileAtomically, AFolderThatIsMissingIsAnErrorAndLeavesNothing) {
    TempFolder folder;
    const auto path = folder.Path() / "missing" / "a.json";
    auto written = WriteFileAtomically(path, "x");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().text.starts_with("open " + path.string())) << written.error().text;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "missing"));
}

}  // namespace
}  // namespace kodrun
