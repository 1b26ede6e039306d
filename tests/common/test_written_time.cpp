/*
 * Checks how a fixed time is taken from the environment and written out. The text is parsed first
 * on its own, then through the variable, and finally a fixed time is formatted.
 */
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "common/written_time.hpp"
#include "environment_variable.hpp"

namespace kodrun {
namespace {

TEST(SourceDateEpoch, DecimalSecondsOnly) {
    struct Case {
        const char* text;
        std::optional<int64_t> seconds;  // nothing: refused
    };
    // The last two differ in size: the first does not fit 64 bits at all, while 9223372037 seconds
    // does, but is just too much for 64 bits of nanoseconds, which end near 9223372036.85 seconds.
    const Case cases[] = {
        {"0", 0},
        {"1720771794", 1720771794},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"17207717 94", std::nullopt},
        {"1e9", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"9223372037", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = ParseSourceDateEpoch(c.text);
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(parsed->time_since_epoch()).count(),
                      *c.seconds);
        } else {
            EXPECT_EQ(parsed.error().text, "invalid SOURCE_DATE_EPOCH '" + std::string(c.text) +
                                               "': it must be the seconds since 1970 in decimal");
        }
    }
}

TEST(SourceDateEpoch, ReadFromTheEnvironmentWhenSet) {
    test_support::SetEnvironment(kSourceDateEpoch, std::nullopt);
    ASSERT_TRUE(SourceDateEpoch());
    // The outer result says whether reading worked and the inner optional whether the variable was
    // set; unset is no error.
    EXPECT_FALSE(*SourceDateEpoch());
    test_support::SetEnvironment(kSourceDateEpoch, "1720771794");
    ASSERT_TRUE(SourceDateEpoch());
    EXPECT_EQ(**SourceDateEpoch(), TimePoint(std::chrono::seconds(1720771794)));
    test_support::SetEnvironment(kSourceDateEpoch, "yesterday");
    EXPECT_FALSE(SourceDateEpoch());
    // Tests in the same process share the environment, so the bad value must not stay behind.
    test_support::SetEnvironment(kSourceDateEpoch, std::nullopt);
}

TEST(WrittenTime, AFixedTimeIsWrittenInUTC) {
    const WrittenTime fixed{TimePoint(std::chrono::seconds(1720771794)), true};
    // The day comes before the month, and no zone is set up here because a fixed time ignores the
    // local one.
    EXPECT_EQ(FormatDayMonthYear(fixed), "12/07/2024 08:09:54");
    EXPECT_EQ(FormatRFC3339(fixed), "2024-07-12T08:09:54Z");
}

}  // namespace
}  // namespace kodrun
