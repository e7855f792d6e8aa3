// A UTC date and time as typed on the command line, and its parser.
#pragma once

#include <optional>
#include <string_view>

namespace ephem
{

// A UTC calendar date and time as typed; second may reach 60.x on a leap-second day.
struct utc_time {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    double second;
};

constexpr int first_year = 1900;  // the span where ERFA's planetary theory is used
constexpr int last_year = 2100;

// Reads YYYY-MM-DDTHH:MM[:SS[.fff]] with an optional trailing Z or +00:00 and a blank allowed
// instead of the T. Checks the fields against the calendar and the 1900...2100 span; whether a
// second 60 falls on a leap-second day is left to the conversion to time scales.
std::optional<utc_time> parse_utc_time(std::string_view text);

}  // namespace ephem
