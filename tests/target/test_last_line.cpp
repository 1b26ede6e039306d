/*
 * Finds the last line that has text by skipping the line breaks at a file's end and going back to
 * the break before. Each test works in a temporary folder of its own, so they share no state. A
 * file without text gives an empty result, but a missing file gives an error.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "target/last_line.hpp"
#include "temp_folder.hpp"

namespace kodrun::target {
namespace {

using catalogue::test_support::TempFolder;

TEST(LastLine, TheLastNonEmptyLineWithoutItsBreaks) {
    struct Case {
        std::string content;
        std::string expected;
    };
    // A lone carriage return also ends a line, so "first\rsecond\r" gives "second".
    const Case cases[] = {
        {"", ""},
        {"\n\r\n\n", ""},
        {"only", "only"},
        {"first\nsecond\n", "second"},
        {"first\r\nsecond\r\n", "second"},
        {"first\r\nsecond\r\n\r\n\n\n", "second"},
        {"first\n\nsecond", "second"},
        {"first\rsecond\r", "second"},
        {"{\"a\":1}\n" + std::string(10000, 'x') + "\n", std::string(10000, 'x')},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const auto path = folder.Write("watch.json", c.content);
        auto line = ReadLastLineBytes(path);
        ASSERT_TRUE(line) << line.error().text;
        EXPECT_EQ(*line, c.expected) << c.content;
    }
}

TEST(LastLine, AGibibyteFileIsReadFromItsEndOnly) {
    TempFolder folder;
    const auto path = folder.Path() / "watch.json";
    {
        std::ofstream file(path, std::ios::binary);
        file << "{\"message\":\"old\"}\n";
    }
    // Sparse: the gibibyte costs no disk, and a reader that took the whole file would take it all in.
    std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
    {
        std::ofstream file(path, std::ios::binary | std::ios::app);
        // The first line break cuts the record off from the zero bytes that resizing added;
        // without it they would belong to the last line.
        file << "\n{\"message\":\"idle\"}\r\n\n";
    }
    auto line = ReadLastLineBytes(path);
    ASSERT_TRUE(line) << line.error().text;
    EXPECT_EQ(*line, "{\"message\":\"idle\"}");
}

TEST(LastLine, AMissingFileIsAnErrorNamingIt) {
    TempFolder folder;
    auto line = ReadLastLineBytes(folder.Path() / "none.json");
    ASSERT_FALSE(line);
    EXPECT_NE(line.error().text.find("none.json"), std::string::npos) << line.error().text;
}

}  // namespace
}  // namespace kodrun::target
