// A generation's files all or none: staged beside their targets, put in place together or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "common/file_io.hpp"
#include "common/staged_files.hpp"
#include "temp_folder.hpp"

namespace kodrun {
namespace {

using catalogue::test_support::TempFolder;

// The folder must stay the first member, because the two paths are initialised from it in order of
// declaration.
struct Project {
    TempFolder folder;
    std::filesystem::path earlier = folder.Path() / "earlier.xml";
    std::filesystem::path added = folder.Path() / "added.json";

    Project() {
        std::filesystem::create_directories(folder.Path());
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // a test reads it. The file added.json is left unmade on purpose.
        std::ofstream(earlier) << "generation 1";
    }
};

TEST(StagedFiles, NothingChangesBeforeTheCommitAndEverythingAfterIt) {
    Project project;
    {
        // The inner block destroys the staged files before the folder is listed, so a temporary
        // left behind by then would show up among the names.
        StagedFiles files;
        ASSERT_TRUE(files.Stage(project.earlier, "generation 2"));
        ASSERT_TRUE(files.Stage(project.added, "first"));
        // Staging a target again replaces its earlier text: "second" is what the commit puts in
        // place.
        ASSERT_TRUE(files.Stage(project.added, "second"));
        EXPECT_EQ(*ReadTextFile(project.earlier), "generation 1");
        EXPECT_FALSE(std::filesystem::exists(project.added));
        ASSERT_TRUE(files.Commit());
        EXPECT_TRUE(files.Targets().empty());
    }
    EXPECT_EQ(*ReadTextFile(project.earlier), "generation 2");
    EXPECT_EQ(*ReadTextFile(project.added), "second");
    EXPECT_EQ(project.folder.Names(), (std::set<std::string>{"earlier.xml", "added.json"}));
}

TEST(StagedFiles, AGenerationThatEndsWithoutCommitLeavesTheEarlierFilesAndNoTemporary) {
    Project project;
    {
        // The commit is left out, so the destructor at the end of the block has to remove both
        // temporaries.
        StagedFiles files;
        ASSERT_TRUE(files.Stage(project.earlier, "generation 2"));
        ASSERT_TRUE(files.Stage(project.added, "new"));
    }
    EXPECT_EQ(*ReadTextFile(project.earlier), "generation 1");
    EXPECT_EQ(project.folder.Names(), (std::set<std::string>{"earlier.xml"}));
}

TEST(StagedFiles, AFailedCommitGivesTheReplacedFilesTheirEarlierContentBack) {
    Project project;
    const auto later = project.folder.Path() / "later.json";
    std::ofstream(later) << "later 1";
    StagedFiles files;
    ASSERT_TRUE(files.Stage(project.earlier, "generation 2"));
    ASSERT_TRUE(files.Stage(project.added, "new"));
    // Staged last, so the other two files may already be in place when this one fails and have to
    // be taken back.
    ASSERT_TRUE(files.Stage(later, "later 2"));
    // The last file's temporary vanishes (a cleaner, a full disk's victim): its rename fails.
    for (const auto& name : project.folder.Names()) {
        // A temporary lies beside its target, with a dot before the target's name and .tmp after
        // it.
        if (name.starts_with(".later.json.tmp")) std::filesystem::remove(project.folder.Path() / name);
    }

    auto committed = files.Commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().kind, ErrorKind::IO);
    EXPECT_NE(committed.error().text.find("later.json"), std::string::npos) << committed.error().text;
    EXPECT_EQ(*ReadTextFile(project.earlier), "generation 1");
    EXPECT_EQ(*ReadTextFile(later), "later 1");
    // The file added.json had no earlier content, so undoing the commit means removing it.
    EXPECT_EQ(project.folder.Names(), (std::set<std::string>{"earlier.xml", "later.json"}));
}

TEST(StagedFiles, AStageThatCannotBeWrittenNamesItsTarget) {
    Project project;
    StagedFiles files;
    // The folder is missing and Stage does not make it, so the error comes here and not at the
    // commit.
    auto staged = files.Stage(project.folder.Path() / "missing" / "file.xml", "text");
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().kind, ErrorKind::IO);
    EXPECT_NE(staged.error().text.find("file.xml"), std::string::npos) << staged.error().text;
}

}  // namespace
}  // namespace kodrun
