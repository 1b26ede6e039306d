/*
 * Pins the exact text that numbers, lists, durations and points in time are turned into. The
 * number and duration tests are plain tables of value and text. The time tests depend on the time
 * zone of the process, so their fixture changes TZ and puts it back after each test.
 */
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "common/duration.hpp"
#include "common/text_form.hpp"
#include "common/time_text.hpp"
#include "environment_variable.hpp"

namespace kodrun {
namespace {

TEST(FormatFloat, ShortestFormWithExponentOutsideSixAndMinusFour) {
    struct Case {
        double value;
        const char* text;
    };
    // The limits are tested from both sides: 123456 has the decimal exponent 5 and stays plain
    // while 1e6 switches, and 0.0001 stays plain while 0.00001 switches. The exponent has a sign
    // and at least two digits.
    const Case cases[] = {
        {3.0, "3"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123456.0, "123456"},
        {1234567.0, "1.234567e+06"},
        {1e6, "1e+06"},
        {1e21, "1e+21"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {1e100, "1e+100"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100.25, "100.25"},
        {0.0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text) << c.text;
}

TEST(FormatFloat, SinglePrecisionUsesItsOwnShortestDigits) {
    // Widened to double, 0.01f would need many more digits (0.009999999776482582), so floats need
    // a form of their own.
    EXPECT_EQ(FormatFloat32(0.01f), "0.01");
    EXPECT_EQ(FormatFloat32(0.0005f), "0.0005");
    EXPECT_EQ(FormatFloat32(0.00001f), "1e-05");
    EXPECT_EQ(FormatValue(1.1f), "1.1");
}

TEST(FormatValue, ListsBooleansAbsentAndErrors) {
    EXPECT_EQ(FormatValue(std::vector<int>{1, 2, 3}), "[1 2 3]");
    EXPECT_EQ(FormatValue(std::vector<std::string>{}), "[]");
    EXPECT_EQ(FormatValue(std::vector<double>{1.5, 2e6}), "[1.5 2e+06]");
    EXPECT_EQ(FormatValue(true), "true");
    EXPECT_EQ(FormatValue(std::optional<int>{}), "<nil>");
    EXPECT_EQ(FormatValue(std::optional<int>{7}), "7");
    EXPECT_EQ(FormatValue(Error{"boom"}), "boom");
    // This is -(2^53 + 1), which a double cannot hold, so a detour through double would change the
    // last digit.
    EXPECT_EQ(FormatValue(int64_t{-9007199254740993}), "-9007199254740993");
}

TEST(FormatDuration, UnitsAndLeadingZeroUnitsLeftOut) {
    using namespace std::chrono;
    struct Case {
        nanoseconds value;
        const char* text;
    };
    // Once a larger unit is shown, the smaller ones stay even at zero, as in 1h0m0s. The 62500 ms
    // split into one minute and 2.5 s.
    const Case cases[] = {
        {nanoseconds(0), "0s"},
        {nanoseconds(999), "999ns"},
        {nanoseconds(1500), "1.5µs"},
        {microseconds(1500), "1.5ms"},
        {milliseconds(3250), "3.25s"},
        {milliseconds(62500), "1m2.5s"},
        {hours(1), "1h0m0s"},
        {minutes(2), "2m0s"},
        {seconds(3723) + nanoseconds(1), "1h2m3.000000001s"},
        {-milliseconds(1500), "-1.5s"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.value), c.text) << c.text;
}

class TimeTexts : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The value is copied because changing the environment may invalidate the pointer from
        // getenv. Nothing means that TZ was not set, and it is restored that way.
        saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    }
    void TearDown() override {
        test_support::SetEnvironment("TZ", saved_);
        tzset();
    }
    static void UseZone(const char* zone) {
        test_support::SetEnvironment("TZ", zone);
        // The C library keeps the zone it has read, so it must be told to read TZ again.
        tzset();
    }
    std::optional<std::string> saved_;
};

TEST_F(TimeTexts, LocalTimeFormsInUtcAndWithOffset) {
    using namespace std::chrono;
    // 2026-03-04 05:06:07.120000000 UTC
    TimePoint at = sys_days{year{2026} / 3 / 4} + hours(5) + minutes(6) + seconds(7) + milliseconds(120);

    UseZone("UTC0");
    EXPECT_EQ(FormatDayMonthYear(at), "04/03/2026 05:06:07");
    EXPECT_EQ(FormatRFC3339(at), "2026-03-04T05:06:07.12Z");
    EXPECT_EQ(FormatRFC3339(at, false), "2026-03-04T05:06:07Z");
    EXPECT_EQ(FormatRFC3339(sys_days{year{2026} / 3 / 4}), "2026-03-04T00:00:00Z");
    EXPECT_EQ(FormatLogTimestamp(at), "2026-03-04T05:06:07.120Z");

    // The sign in TZ counts westwards, so XYZ-01:30 is one and a half hours ahead of UTC, and
    // XYZ+05 below is five hours behind.
    UseZone("XYZ-01:30");
    EXPECT_EQ(FormatDayMonthYear(at), "04/03/2026 06:36:07");
    EXPECT_EQ(FormatClock(at), "06:36:07");
    EXPECT_EQ(FormatRFC3339(at), "2026-03-04T06:36:07.12+01:30");
    EXPECT_EQ(FormatLogTimestamp(at), "2026-03-04T06:36:07.120+0130");

    UseZone("XYZ+05");
    EXPECT_EQ(FormatRFC3339(at + nanoseconds(5)), "2026-03-04T00:06:07.120000005-05:00");
}

}  // namespace
}  // namespace kodrun
