// Arguments written into a Windows command line so that the C runtime splits them back unchanged.
#include <gtest/gtest.h>

#include "windows_command_line.hpp"

namespace kodrun::test_support {
namespace {

TEST(WindowsCommandLine, QuotesEachArgumentForTheRuntimesSplitting) {
    const struct {
        std::string argument;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"line\nbreak", "\"line\nbreak\""},
        // Backslashes are literal unless a quote follows them.
        {"C:\\dir\\file.xml", "C:\\dir\\file.xml"},
        {"C:\\two words\\file", "\"C:\\two words\\file\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        // Before the closing quote they are doubled too.
        {"dir with blank\\", "\"dir with blank\\\\\""},
        {"dir with blank\\\\", "\"dir with blank\\\\\\\\\""},
        {"µs", "µs"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteWindowsArgument(c.argument), c.written) << c.argument;
}

TEST(WindowsCommandLine, JoinsTheQuotedArgumentsWithBlanks) {
    EXPECT_EQ(WindowsCommandLine({"C:\\Program Files\\x.exe", "-plant", "", "a b"}),
              "\"C:\\Program Files\\x.exe\" -plant \"\" \"a b\"");
    EXPECT_EQ(WindowsCommandLine({"", "x"}), "\"\" x");
}

}  // namespace
}  // namespace kodrun::test_support
