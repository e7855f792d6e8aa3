#include <gtest/gtest.h>

#include <optional>

#include "time_scales.h"
#include "utc_time.h"

namespace
{

// What the program accepts as a time: the text reads, and the instant exists in UTC.
std::optional<ephem::time_scales> read_time(const char* text)
{
    const auto t = ephem::parse_utc_time(text);
    return t ? ephem::to_time_scales(*t) : std::nullopt;
}

TEST(UtcTime, GoodTimesAreReadFieldByField)
{
    struct good_time {
        const char* text;
        ephem::utc_time expected;
    };
    const good_time cases[] = {
        {"2026-12-24T03:00:00Z", {2026, 12, 24, 3, 0, 0.0}},
        {"2026-12-24T03:00", {2026, 12, 24, 3, 0, 0.0}},
        {"2026-12-24 03:00", {2026, 12, 24, 3, 0, 0.0}},
        {"2026-12-24T03:07:09+00:00", {2026, 12, 24, 3, 7, 9.0}},
        {"2026-12-24T03:07:09.25Z", {2026, 12, 24, 3, 7, 9.25}},
        {"2026-12-24t03:07:09.125z", {2026, 12, 24, 3, 7, 9.125}},
        {"2024-02-29T23:59:59.999", {2024, 2, 29, 23, 59, 59.999}},
        {"2000-02-29T12:00Z", {2000, 2, 29, 12, 0, 0.0}},
        {"2016-12-31T23:59:60Z", {2016, 12, 31, 23, 59, 60.0}},
        {"1900-01-01T00:00", {1900, 1, 1, 0, 0, 0.0}},
        {"2100-12-31T23:59:59", {2100, 12, 31, 23, 59, 59.0}},
    };
    for (const good_time& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = ephem::parse_utc_time(c.text);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->year, c.expected.year);
        EXPECT_EQ(t->month, c.expected.month);
        EXPECT_EQ(t->day, c.expected.day);
        EXPECT_EQ(t->hour, c.expected.hour);
        EXPECT_EQ(t->minute, c.expected.minute);
        EXPECT_DOUBLE_EQ(t->second, c.expected.second);
        EXPECT_TRUE(ephem::to_time_scales(*t).has_value());
    }
}

TEST(UtcTime, BadTimesAreRejected)
{
    const char* const cases[] = {
        "",
        "now",
        "yesterday at noon",
        "2026-12-24",        // no time of day
        "2026-12-24T03",     // no minutes
        "2026-02-30T00:00",  // no such day
        "2026-02-29T00:00",  // not a leap year
        "1900-02-29T00:00",  // nor is 1900
        "2026-04-31T00:00",
        "2026-13-01T00:00",
        "2026-00-10T00:00",
        "2026-12-00T00:00",
        "2026-12-24T25:00",
        "2026-12-24T24:00",
        "2026-12-24T03:60",
        "2026-12-24T03:00:61",
        "2026-12-24T03:00:60",   // no leap second that day
        "2017-06-30T23:59:60Z",  // nor at the end of that June
        "1950-12-31T23:59:60",   // nor before UTC
        "2016-12-31T23:58:60Z",  // the leap second is the day's last
        "1899-12-31T23:59:59",
        "2101-01-01T00:00",
        "0000-01-01T00:00",
        "26-12-24T03:00",
        "2026-1-24T03:00",
        "2026-12-24T3:00",
        "2026-12-24T03:00:5",
        "2026-12-24T03:00:05.",
        "2026-12-24T03:00:05.5.5",
        "2026-12-24T03:00:05,5",
        "2026-12-24T03:00+01:00",  // UTC only
        "2026-12-24T03:00-00:00",
        "2026-12-24T03:00ZZ",
        " 2026-12-24T03:00",
        "2026-12-24T03:00 ",
        "2026/12/24T03:00",
        "2026-12-24X03:00",
        "+2026-12-24T03:00",
        "2026-12-24T03:-1",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(read_time(text).has_value());
    }
}

TEST(UtcTime, TtMinusUtcFollowsTheLeapSeconds)
{
    struct case_t {
        const char* text;
        double tt_minus_utc;
        ephem::leap_second_status status;
        bool on_leap_second_day;
    };
    const case_t cases[] = {
        {"1992-12-16T00:00Z", 59.184, ephem::leap_second_status::known, false},
        {"1972-01-01T00:00Z", 42.184, ephem::leap_second_status::known, false},
        {"2016-12-31T23:59:59Z", 68.184, ephem::leap_second_status::known, true},
        {"2016-12-31T23:59:60.5Z", 68.184, ephem::leap_second_status::known, true},
        {"2017-01-01T00:00:00Z", 69.184, ephem::leap_second_status::known, false},
        {"2026-12-31T23:59Z", 69.184, ephem::leap_second_status::known, false},
        {"2030-06-01T00:00Z", 69.184, ephem::leap_second_status::after_table, false},
        {"1930-06-01T00:00Z", 32.184, ephem::leap_second_status::before_utc, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = read_time(c.text);
        ASSERT_TRUE(t.has_value());
        EXPECT_NEAR(t->tt_minus_utc, c.tt_minus_utc, 1e-9);
        EXPECT_EQ(t->leap_seconds, c.status);
        // The same from the two Julian dates; ERFA's quasi-JD for UTC stretches a leap-second day
        // over 86401 s, so not there.
        if (!c.on_leap_second_day) {
            EXPECT_NEAR(((t->tt.day - t->utc.day) + (t->tt.fraction - t->utc.fraction)) * 86400.0,
                        c.tt_minus_utc, 1e-5);
        }
    }
}

TEST(UtcTime, TheLeapSecondLiesBetweenItsNeighbours)
{
    const auto before = read_time("2016-12-31T23:59:59.5Z");
    const auto leap = read_time("2016-12-31T23:59:60.5Z");
    const auto after = read_time("2017-01-01T00:00:00.5Z");
    ASSERT_TRUE(before && leap && after);
    const auto tt_seconds = [](const ephem::time_scales& t) {
        return ((t.tt.day - 2457754.5) + t.tt.fraction) * 86400.0;
    };
    EXPECT_NEAR(tt_seconds(*leap) - tt_seconds(*before), 1.0, 1e-5);
    EXPECT_NEAR(tt_seconds(*after) - tt_seconds(*leap), 1.0, 1e-5);
}

TEST(UtcTime, IsPrintedBackToTheMillisecond)
{
    EXPECT_EQ(ephem::utc_text(read_time("2026-12-24 03:00")->utc), "2026-12-24T03:00:00.000Z");
    EXPECT_EQ(ephem::utc_text(read_time("2026-12-24T03:07:09.2504")->utc),
              "2026-12-24T03:07:09.250Z");
    EXPECT_EQ(ephem::utc_text(read_time("2016-12-31T23:59:60.5Z")->utc),
              "2016-12-31T23:59:60.500Z");
}

}  // namespace
