// UTC to TT and TDB, as two-part Julian dates for ERFA.
#pragma once

#include <optional>
#include <string>

#include "leap_seconds.h"
#include "utc_time.h"

namespace ephem
{

// Two-part Julian date, as ERFA takes it (day + fraction keeps the full precision).
struct julian_date {
    double day;
    double fraction;
};

enum class leap_second_status {
    known,        // within ERFA's leap-second table or the system's list
    after_table,  // past both: the last known TAI - UTC is used
    before_utc,   // before 1960, when UTC began: TAI - UTC taken as 0
};

struct time_scales {
    julian_date utc;  // ERFA's quasi-JD for UTC
    julian_date tt;
    julian_date tdb;      // geocentric
    double tt_minus_utc;  // seconds
    leap_second_status leap_seconds;
    // The length of the UTC day, s: 86401 on a day that ends in a leap second. The UTC
    // quasi-JD above is the day's number and the fraction of this length.
    double utc_day_seconds;
};

// TT = UTC + (TAI - UTC) + 32.184 s, TDB from TT. No UT1 or Delta T: everything is geocentric.
// nullopt when the time does not exist in UTC (a second 60 on a day without a leap second).
// TAI - UTC comes from the leap-second list on the days it covers (before its expiry; a leap
// second it knows and ERFA does not is counted), from ERFA's table elsewhere; past both, the
// later of their last values is used and the status says so. The first form reads the
// system's list (leap_seconds.h).
std::optional<time_scales> to_time_scales(const utc_time& t);
std::optional<time_scales> to_time_scales(const utc_time& t, const leap_second_list& list);

double days_since_j2000(const julian_date& date);

// The UTC time as ISO 8601 to the millisecond, "1992-12-16T00:00:00.000Z", by ERFA's table.
std::string utc_text(const julian_date& utc);
// The same with the day's length as `t` has it, also on a leap-second day only a newer list
// knows ("2027-06-30T23:59:60.500Z").
std::string utc_text(const time_scales& t);

}  // namespace ephem
