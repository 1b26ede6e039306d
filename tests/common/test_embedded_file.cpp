#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "embedded/test_embedded_files.hpp"

namespace kodrun {
namespace {

std::string FixtureBytes(const std::string& name) {
    std::ifstream in(std::filesystem::path(KODRUN_SOURCE_DIR) / "tests/common/embedded_fixture" / name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedFiles, KeepEveryByteTheirNameBelowTheFolderAndTheirWebType) {
    const auto files = test::EmbeddedTestFiles();
    struct Case {
        std::string name;
        std::string content_type;
    };
    const Case cases[] = {
        {"empty.txt", "text/plain; charset=utf-8"},
        {"every_byte.bin", ""},
        {"styles/page.css", "text/css; charset=utf-8"},
    };
    ASSERT_EQ(files.size(), std::size(cases));
    for (const auto& c : cases) {
        const EmbeddedFile* file = FindEmbeddedFile(files, c.name);
        ASSERT_NE(file, nullptr) << c.name;
        EXPECT_EQ(file->ContentType, c.content_type) << c.name;
        const std::string expected = FixtureBytes(c.name);
        EXPECT_EQ(std::string(file->Bytes), expected) << c.name;
    }
    EXPECT_EQ(FindEmbeddedFile(files, "page.css"), nullptr);
    EXPECT_EQ(FindEmbeddedFile(files, "every_byte.bin")->Bytes.size(), 512u);
}

}  // namespace
}  // namespace kodrun
