/*
 * Checks the reader that returns the last non-empty line of a file as raw bytes. Files are written
 * into a temporary folder and read back: a table of line break variants, a file of one gibibyte, a
 * missing file, and one that a second writer holds open. The reader gives either the line or an
 * error with a text, so the tests check for success before they look at the line, except in the
 * last one.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "plcopen/xml_file_writer.hpp"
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
    // Carriage return and line feed each end a line, alone or together, and a run of them at the
    // end is skipped. A file that is empty or holds only breaks gives an empty line, not an error.
    // The row with 10000 characters makes a reader that goes back in smaller blocks join them.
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
        // Append mode is essential: without it, opening the stream would cut the file back to
        // nothing.
        std::ofstream file(path, std::ios::binary | std::ios::app);
        // The leading line feed ends the run of zero bytes, which would otherwise belong to the
        // last line.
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

// CODESYS keeps the watch file open for appending while it waits; the service appends its request and reads
// the last line meanwhile, which on Windows works only with sharing modes that allow both.
TEST(LastLine, TheWatchFileIsReadAndAppendedWhileAnotherWriterHoldsItOpen) {
    TempFolder folder;
    const auto file = folder.Path() / "Sim Profile_WatchFile.json";
    // The temporary stream is closed at the end of this statement, so later only the handle opened
    // below holds the file.
    std::ofstream(file, std::ios::binary) << "{\"writer\":\"codesys\",\"message\":\"idle\"}\n";
#ifdef _WIN32
    HANDLE other = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
#else
    std::ofstream other(file, std::ios::binary | std::ios::app);
    ASSERT_TRUE(other);
#endif
    ASSERT_TRUE(plcopen::WriteJsonFile(file, nlohmann::ordered_json{{"writer", "codegenerator"}}, true));
    EXPECT_EQ(*ReadLastLineBytes(file), "{\"writer\":\"codegenerator\"}");
    const std::string answer = "{\"writer\":\"codesys\",\"message\":\"export file\"}\n";
#ifdef _WIN32
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(other, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr));
    CloseHandle(other);
#else
    // Without the flush the answer could stay in the stream's buffer, and the read below would
    // still find the service's record.
    other << answer << std::flush;
#endif
    EXPECT_EQ(*ReadLastLineBytes(file), "{\"writer\":\"codesys\",\"message\":\"export file\"}");
}

}  // namespace
}  // namespace kodrun::target
