/*
 * Tests the YAML reading helpers through one small record whose decoder fetches a scalar, optional
 * values and a list by key. Texts are decoded under the made-up name x.yaml, which the expected
 * errors must repeat. The last test goes through the file reader instead, with a path that does
 * not exist.
 */
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "common/yaml_read.hpp"

namespace kodrun {
namespace {

struct Sample {
    std::string name;
    int port = 0;
    std::optional<std::string> note;
    std::optional<bool> flag;
    std::vector<std::string> tags;
};

// The order of the reads decides which error comes out: for a list at the top level it is 'name'
// that is reported, being fetched first.
Sample DecodeSample(const YAML::Node& node) {
    Sample s;
    yaml::Get(node, "name", s.name);
    yaml::Get(node, "port", s.port);
    yaml::Get(node, "note", s.note);
    yaml::Get(node, "flag", s.flag);
    yaml::GetList<std::string>(node, "tags", s.tags,
                               [](const YAML::Node& n) { return yaml::ScalarText(n, "tags"); });
    return s;
}

Result<Sample> DecodeText(const std::string& text) {
    return yaml::Decode<Sample>(text, "x.yaml", DecodeSample);
}

TEST(YamlRead, FieldsByExactKeyAbsentLeavesDefaults) {
    // 'Port' does not match 'port', so the default 0 stays. The tilde is YAML's null and leaves
    // the optional empty, and the unquoted 10 is taken as text in the list.
    auto s = DecodeText("name: a\nPort: 9\nnote: ~\ntags: [x, 10]\nflag: true\n");
    ASSERT_TRUE(s) << s.error().text;
    EXPECT_EQ(s->name, "a");
    EXPECT_EQ(s->port, 0);  // letter case counts
    EXPECT_FALSE(s->note);
    EXPECT_EQ(s->flag, true);
    EXPECT_EQ(s->tags, (std::vector<std::string>{"x", "10"}));
    EXPECT_TRUE(DecodeText(""));  // an empty file decodes to an empty record
}

TEST(YamlRead, BadInputNamesFileAndLine) {
    struct Case {
        const char* text;
        const char* expected_start;
    };
    const Case cases[] = {
        {"name: a\nport: abc\n", "'line 2: cannot read 'abc' as integer for key 'port'' in file 'x.yaml'"},
        {"name: [1, 2]\n", "'line 1: cannot read key 'name' as text' in file 'x.yaml'"},
        {"- a\n- b\n", "'line 1: cannot read key 'name' from a value that is not a mapping' in file"},
        {"tags: x\n", "'line 1: cannot read key 'tags' as a list' in file 'x.yaml'"},
        {"name: [unclosed\n", "'yaml-cpp: error at line"},
    };
    for (const auto& c : cases) {
        auto s = DecodeText(c.text);
        ASSERT_FALSE(s) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test. It leaves
        // the end of yaml-cpp's own message open.
        EXPECT_EQ(s.error().text.rfind(c.expected_start, 0), 0u) << s.error().text;
    }
}

TEST(YamlRead, ReadFailureIsReturnedUnchanged) {
    auto missing = std::filesystem::temp_directory_path() / "kodrun-no-such-file.yaml";
    auto s = yaml::ReadYamlFile<Sample>(missing, DecodeSample);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text, "open " + missing.string() + ": no such file or directory");
}

}  // namespace
}  // namespace kodrun
