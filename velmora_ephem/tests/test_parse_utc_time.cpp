#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "leap_seconds.h"
#include "time_scales.h"
#include "utc_time.h"

namespace
{

// What the program accepts as a time: the text reads, and the instant exists in UTC. ERFA's
// table alone unless a leap-second list is given (the system's is left out: its expiry
// depends on the machine).
std::optional<ephem::time_scales> read_time(const char* text,
                                            const ephem::leap_second_list& list = {})
{
    const auto t = ephem::parse_utc_time(text);
    return t ? ephem::to_time_scales(*t, list) : std::nullopt;
}

// The steps of IERS's list to 2017, as tzdata installs it.
const char* const known_steps =
    "2272060800 10 # 1 Jan 1972\n2287785600 11\n2303683200 12\n2335219200 13\n2366755200 14\n"
    "2398291200 15\n2429913600 16\n2461449600 17\n2492985600 18\n2524521600 19\n"
    "2571782400 20\n2603318400 21\n2634854400 22\n2698012800 23\n2776982400 24\n"
    "2840140800 25\n2871676800 26\n2918937600 27\n2950473600 28\n2982009600 29\n"
    "3029443200 30\n3076704000 31\n3124137600 32\n3345062400 33\n3439756800 34\n"
    "3550089600 35\n3644697600 36\n3692217600 37 # 1 Jan 2017\n";

ephem::leap_second_list list_of(const std::string& text)
{
    ephem::leap_second_list list;
    EXPECT_TRUE(ephem::parse_leap_second_list(text, list)) << text;
    return list;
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

// A list newer than ERFA's table: a leap second ERFA does not know at the end of June 2027
// (TAI - UTC 38 from 1 July), valid until 28 June 2028. Where the list and ERFA agree the times
// are ERFA's to the last bit; past the list's expiry, the later value with the status that
// says so. A list that expires before ERFA's table ends (tzdata's of 2025) leaves ERFA's
// years to ERFA.
TEST(UtcTime, LeapSecondListWhereItReachesBeyondErfa)
{
    const ephem::leap_second_list newer =
        list_of(std::string(known_steps) + "4023388800 38 # 1 Jul 2027\n#@ 4054752000\n");
    const ephem::leap_second_list older = list_of(std::string(known_steps) + "#@\t3991593600\n");
    using ephem::leap_second_status;
    struct case_t {
        const char* text;
        const ephem::leap_second_list* list;
        double tt_minus_utc;
        leap_second_status status;
    };
    const case_t cases[] = {
        {"2016-12-31T23:59:60.5Z", &newer, 68.184, leap_second_status::known},
        {"2026-12-31T23:59Z", &newer, 69.184, leap_second_status::known},
        {"2027-03-01T00:00Z", &newer, 69.184, leap_second_status::known},
        {"2027-06-30T23:59:60.5Z", &newer, 69.184, leap_second_status::known},
        {"2027-07-01T00:00Z", &newer, 70.184, leap_second_status::known},
        {"2028-06-27T12:00Z", &newer, 70.184, leap_second_status::known},
        {"2028-06-28T00:00Z", &newer, 70.184, leap_second_status::after_table},
        {"2026-12-31T23:59Z", &older, 69.184, leap_second_status::known},
        {"2027-01-01T00:00Z", &older, 69.184, leap_second_status::after_table},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = read_time(c.text, *c.list);
        ASSERT_TRUE(t.has_value());
        EXPECT_DOUBLE_EQ(t->tt_minus_utc, c.tt_minus_utc);
        EXPECT_EQ(t->leap_seconds, c.status);
        const auto erfa = read_time(c.text);
        if (erfa && erfa->tt_minus_utc == t->tt_minus_utc) {
            EXPECT_EQ(erfa->tt.day, t->tt.day);
            EXPECT_EQ(erfa->tt.fraction, t->tt.fraction);
            EXPECT_EQ(erfa->tdb.fraction, t->tdb.fraction);
        }
    }
    // A second 60 only where a list or ERFA puts a leap second.
    EXPECT_FALSE(read_time("2027-06-30T23:59:60.5Z").has_value());
    EXPECT_FALSE(read_time("2027-12-31T23:59:60.5Z", newer).has_value());
    // The new leap second lies between its neighbours, one second of TT from each.
    const auto tt_seconds = [](const ephem::time_scales& t) {
        return ((t.tt.day - 2461586.5) + t.tt.fraction) * 86400.0;
    };
    const auto before = read_time("2027-06-30T23:59:59.5Z", newer);
    const auto leap = read_time("2027-06-30T23:59:60.5Z", newer);
    const auto after = read_time("2027-07-01T00:00:00.5Z", newer);
    ASSERT_TRUE(before && leap && after);
    EXPECT_NEAR(tt_seconds(*leap) - tt_seconds(*before), 1.0, 1e-5);
    EXPECT_NEAR(tt_seconds(*after) - tt_seconds(*leap), 1.0, 1e-5);
    EXPECT_EQ(ephem::utc_text(*leap), "2027-06-30T23:59:60.500Z");
    EXPECT_EQ(ephem::utc_text(*read_time("2027-06-30T12:00:00Z", newer)),
              "2027-06-30T12:00:00.000Z");
    EXPECT_EQ(ephem::utc_text(*read_time("2016-12-31T23:59:60.5Z", newer)),
              "2016-12-31T23:59:60.500Z");
}

TEST(UtcTime, MalformedLeapSecondListsAreRefused)
{
    const std::string steps = known_steps;
    const std::string refused[] = {
        "",
        "#@ 3991593600\n",                                   // no steps
        steps,                                               // no expiry
        steps + "#@ 3692217600\n",                           // expires at its last step
        steps + "#@ 3991593601\n",                           // not a day's start
        steps + "3692217600 38\n#@ 3991593600\n",            // a step out of order
        steps + "3700000000 38\n#@ 3991593600\n",            // a step within a day
        steps + "4023388800 thirty-eight\n#@ 4054752000\n",  // not a number
        steps + "4023388800\n#@ 4054752000\n",               // no value
        steps + "4023388800 38 39\n#@ 4054752000\n",         // more than a step
    };
    for (const std::string& text : refused) {
        ephem::leap_second_list list;
        list.expires_mjd = 1;
        EXPECT_FALSE(ephem::parse_leap_second_list(text, list)) << text;
        EXPECT_TRUE(list.steps.empty());
        EXPECT_EQ(list.expires_mjd, 0);
    }
    ephem::leap_second_list list;
    ASSERT_TRUE(ephem::parse_leap_second_list(steps + "#@\t3991593600\r\n", list));
    EXPECT_EQ(list.steps.size(), 28u);
    EXPECT_EQ(list.steps.back().mjd, 57754);  // 2017-01-01
    EXPECT_EQ(list.steps.back().tai_minus_utc, 37);
    EXPECT_EQ(list.expires_mjd, 61219);  // 2026-06-28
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
