// Names reach the disk as the UTF-8 the service holds them in, and a file another program holds open does
// not fail a write (on Windows the default conversion and the default sharing would).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/file_io.hpp"
#include "common/path_guard.hpp"
#include "common/utf8_path.hpp"
#include "temp_folder.hpp"

namespace kodrun {
namespace {

using catalogue::test_support::TempFolder;

TEST(FileNamesOnDisk, UTF8NamesAreTheNamesTheFileSystemShows) {
    TempFolder temp;
    // A root with an umlaut and a blank, as a user's profile folder may be.
    const std::string root = Utf8Of(temp.Path()) + "/Projekte S\u00fcd";
    struct Case {
        std::string name;
        std::wstring wide;
    };
    const Case cases[] = {
        {"K\u00e4se", L"K\u00e4se"},
        {"Halle 3 \u00b5C", L"Halle 3 \u00b5C"},
        {"\u6570\u636e", L"\u6570\u636e"},
        {"Stra\u00dfe-\u00c4\u00d6\u00dc", L"Stra\u00dfe-\u00c4\u00d6\u00dc"},
    };
    for (const Case& c : cases) {
        auto folder = GuardedPath(PathFromUtf8(root), {c.name, "cfg"});
        ASSERT_TRUE(folder) << folder.error().text;
        std::filesystem::create_directories(*folder);
        ASSERT_TRUE(WriteFileAtomically(*folder / "a.xml", "<a/>\n"));
        auto text = ReadTextFile(PathFromUtf8(root + "/" + c.name + "/cfg/a.xml"));
        ASSERT_TRUE(text) << text.error().text;
        EXPECT_EQ(*text, "<a/>\n");
    }
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(root))) {
        const std::string name = Utf8Of(entry.path().filename());
        bool known = false;
        for (const Case& c : cases) {
            if (c.name != name) continue;
            known = true;
            // What another program reading the folder sees, not only what this one reads back.
            if constexpr (sizeof(std::filesystem::path::value_type) == sizeof(wchar_t)) {
                EXPECT_EQ(entry.path().filename().native(), c.wide);
            }
        }
        EXPECT_TRUE(known) << "unexpected name on disk: " << name;
        ++seen;
    }
    EXPECT_EQ(seen, std::size(cases));
}

TEST(FileNamesOnDisk, WrittenBytesAreTheBytesGiven) {
    TempFolder temp;
    const auto file = temp.Path() / "lines.txt";
    const std::string text = "one\ntwo\r\nthree\n";
    ASSERT_TRUE(WriteFileAtomically(file, text));
    EXPECT_EQ(std::filesystem::file_size(file), text.size());
    EXPECT_EQ(*ReadTextFile(file), text);
}

#ifdef _WIN32

// Opens the file the way an editor or a scanner may: reading, without letting it be deleted or replaced.
HANDLE HoldOpen(const std::filesystem::path& file) {
    return CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(FileHeldOpen, AReplaceWaitsUntilTheReaderLetsGo) {
    TempFolder temp;
    const auto file = temp.Path() / "PLCOpenXMLImportApp.xml";
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    HANDLE held = HoldOpen(file);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread reader([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CloseHandle(held);
    });
    auto written = WriteFileAtomically(file, "new");
    reader.join();
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(*ReadTextFile(file), "new");
}

TEST(FileHeldOpen, AReaderThatNeverLetsGoIsAnErrorNamingTheFile) {
    TempFolder temp;
    const auto file = temp.Path() / "PLCOpenXMLImportApp.xml";
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    HANDLE held = HoldOpen(file);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto written = WriteFileAtomically(file, "new");
    CloseHandle(held);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().text.find("PLCOpenXMLImportApp.xml"), std::string::npos)
        << written.error().text;
    EXPECT_NE(written.error().text.find("open in another program"), std::string::npos)
        << written.error().text;
    EXPECT_EQ(*ReadTextFile(file), "old");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.Path())) ++files;
    EXPECT_EQ(files, 1u) << "a temporary was left behind";
}

#else

TEST(FileHeldOpen, AReplaceWaitsUntilTheReaderLetsGo) {
    GTEST_SKIP() << "a file open in another program never blocks its replacement on this system";
}

#endif

}  // namespace
}  // namespace kodrun
