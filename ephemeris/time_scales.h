// UTC to TT and TDB, as two-part Julian dates for ERFA.
#pragma once

#include <optional>
#include <string>

#include "utc_time.h"

namespace ephem
{

// Two-part Julian date, as ERFA takes it (day + fraction keeps the full precision).
struct julian_date {
    double day;
    double fraction;
};

enum class leap_second_status {
    known,        // within ERFA's leap-second table
    after_table,  // past the table: the last known TAI - UTC is used
    before_utc,   // before 1960, when UTC began: TAI - UTC taken as 0
};

struct time_scales {
    julian_date utc;  // ERFA's quasi-JD for UTC
    julian_date tt;
    julian_date tdb;      // geocentric
    double tt_minus_utc;  // seconds
    leap_second_status leap_seconds;
};

// TT = UTC + (TAI - UTC) + 32.184 s, TDB from TT. No UT1 or Delta T: everything is geocentric.
// nullopt when the time does not exist in UTC (a second 60 on a day without a leap second).
std::optional<time_scales> to_time_scales(const utc_time& t);

double days_since_j2000(const julian_date& date);

// The UTC time as ISO 8601 to the millisecond, "1992-12-16T00:00:00.000Z".
std::string utc_text(const julian_date& utc);

}  // namespace ephem
