// The stand-in's command line: the four ways to write an option, and a clear refusal of anything else.
#include <gtest/gtest.h>

#include <functional>

#include "kodrunx-dms-sim/options.hpp"

namespace kodrun::dmssim {
namespace {

// The defaults with some fields changed.
Options With(const std::function<void(Options&)>& change) {
    // Starting from the defaults lets a row name just the fields its arguments change; the others
    // are still compared, so an option that altered an unrelated field would fail too.
    Options options;
    change(options);
    return options;
}

// Each row goes through ParseOptions and the result is compared field by field, so a new field of
// Options is covered here once it gets its own comparison in the loop.
TEST(StandInOptions, ReadsEachOptionInEveryForm) {
    const struct {
        std::vector<std::string> arguments;
        Options expected;
    } cases[] = {
        {{}, Options()},
        {{"-port", "0", "-plant", "p.json"}, With([](Options& o) {
             o.Port = 0;
             o.PlantFile = "p.json";
         })},
        {{"--port", "8", "--save", "s.json"}, With([](Options& o) {
             o.Port = 8;
             o.SaveFile = "s.json";
         })},
        {{"-port=65535", "-log=requests.log"}, With([](Options& o) {
             o.Port = 65535;
             o.LogFile = "requests.log";
         })},
        {{"--host=::1", "--path=/x=y", "--page-limit=+3"}, With([](Options& o) {
             // A value begins after the first equals sign: "--path=/x=y" splits into the path
             // option and "/x=y", and the later sign stays in the value.
             o.Host = "::1";
             o.Path = "/x=y";
             // A leading plus sign is accepted, so "+3" reads as 3; a minus sign or a leading
             // space is refused in the next test.
             o.PageLimit = 3;
         })},
        // A value is the next argument whatever it looks like; "-path=" empties one.
        {{"-host", "-weird", "-path=", "-page-limit", "18446744073709551615"}, With([](Options& o) {
             o.Host = "-weird";
             o.Path = "";
             // This is 2^64 - 1, so the limit must be read and kept as an unsigned 64-bit number.
             o.PageLimit = 18446744073709551615u;
         })},
        // Words that are not options are left alone, as is everything after "--".
        {{"extra", "-", "-port", "1", "--", "-bogus"}, With([](Options& o) { o.Port = 1; })},
        {{"-help"}, With([](Options& o) { o.Help = true; })},
        {{"--port", "2", "--help"}, With([](Options& o) {
             // Asking for help does not discard an option read before it.
             o.Port = 2;
             o.Help = true;
         })},
    };
    for (const auto& c : cases) {
        auto options = ParseOptions(c.arguments);
        // A refused row has no Options to look into, so the test stops here; the field checks
        // below let the other fields and rows go on.
        ASSERT_TRUE(options) << testing::PrintToString(c.arguments) << ": " << options.error().text;
        EXPECT_EQ(options->Host, c.expected.Host);
        EXPECT_EQ(options->Port, c.expected.Port);
        EXPECT_EQ(options->Path, c.expected.Path);
        EXPECT_EQ(options->PlantFile, c.expected.PlantFile);
        EXPECT_EQ(options->SaveFile, c.expected.SaveFile);
        EXPECT_EQ(options->LogFile, c.expected.LogFile);
        EXPECT_EQ(options->PageLimit, c.expected.PageLimit);
        EXPECT_EQ(options->Help, c.expected.Help) << testing::PrintToString(c.arguments);
    }
}

// Messages give a known option its two-dash name however it was typed, so "-plant" is reported as
// '--plant'. An unknown one is quoted as typed but without its value: "--bogus=1" gives '--bogus'.
// A number too large even for 64 bits is still reported as above the limit, not as malformed.
TEST(StandInOptions, RefusesWhatItCannotRead) {
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"-bogus"}, "unrecognised option '-bogus'"},
        {{"--bogus=1"}, "unrecognised option '--bogus'"},
        {{"---port", "1"}, "unrecognised option '---port'"},
        // No abbreviations and no single-letter forms.
        {{"-po", "1"}, "unrecognised option '-po'"},
        {{"-h"}, "unrecognised option '-h'"},
        {{"-plant"}, "the required argument for option '--plant' is missing"},
        {{"-port", "70000"}, "the argument ('70000') for option '--port' is invalid: at most 65535"},
        {{"-port", "99999999999999999999"},
         "the argument ('99999999999999999999') for option '--port' is invalid: at most 65535"},
        {{"-port", "-1"}, "the argument ('-1') for option '--port' is invalid: not a whole number"},
        {{"-port", "0x10"}, "the argument ('0x10') for option '--port' is invalid: not a whole number"},
        {{"--port="}, "the argument ('') for option '--port' is invalid: not a whole number"},
        {{"-port", " 5"}, "the argument (' 5') for option '--port' is invalid: not a whole number"},
        {{"-page-limit", "-3"},
         "the argument ('-3') for option '--page-limit' is invalid: not a whole number"},
        {{"-port", "1", "--port=2"}, "option '--port' cannot be specified more than once"},
        {{"-help=yes"}, "option '--help' does not take any arguments"},
    };
    for (const auto& c : cases) {
        auto options = ParseOptions(c.arguments);
        ASSERT_FALSE(options) << testing::PrintToString(c.arguments);
        // The whole text is compared, so any change of wording in ParseOptions has to be made in
        // the table too.
        EXPECT_EQ(options.error().text, c.error);
        EXPECT_EQ(options.error().kind, ErrorKind::InvalidInput);
    }
}

TEST(StandInOptions, UsageNamesEveryOptionWithItsHelp) {
    auto options = ParseOptions({"-help"});
    ASSERT_TRUE(options) << options.error().text;
    // Each piece is searched for on its own, which leaves the column layout free. The space after
    // an option's name or placeholder keeps a longer word from matching.
    for (const char* line :
         {"  -help ", "print this help", "  -host ADDRESS ", "listen address (default 127.0.0.1)",
          "  -port N ", "0 picks a free one (default 9020)", "  -path PATH ",
          "HTTP path answered (default /json_data)", "  -plant FILE ",
          "plant file (default ../demo/plant.json)", "  -save FILE ", "write the plant here after each set",
          "  -log FILE ", "append one JSON line per request here", "  -page-limit N ",
          "most results per query page (default: no cap)"}) {
        EXPECT_NE(options->Usage.find(line), std::string::npos) << line << "\n" << options->Usage;
    }
}

}  // namespace
}  // namespace kodrun::dmssim
