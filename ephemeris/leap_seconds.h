// The leap seconds of UTC from an IERS leap-seconds.list (the file tzdata
// installs as /usr/share/zoneinfo/leap-seconds.list): TAI - UTC from each
// step on, and the date until which the list is valid.
//
// ERFA's own table ends where its release stops vouching for it (five years
// after the release); a system list kept up to date by the distribution
// reaches further, and knows of a leap second announced after ERFA's
// release.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ephem
{

struct leap_step {
    long mjd = 0;           // the day (Modified Julian Date at 0h UTC) from which ...
    int tai_minus_utc = 0;  // ... TAI - UTC is this many seconds
};

struct leap_second_list {
    std::vector<leap_step> steps;  // in time order
    long expires_mjd = 0;          // valid before this day; 0: no list
};

// Reads the text of a leap-seconds.list: "NTP-SECONDS DTAI" lines (seconds
// since 1900-01-01 0h UTC) and the "#@" expiry line; comments are passed
// over. False, with `out` empty, when a line is malformed, the steps are
// out of order or do not fall on a day's start, or the expiry is missing.
bool parse_leap_second_list(std::string_view text, leap_second_list& out);

// The path of the system's list: $VELMORA_LEAP_SECONDS when set, otherwise
// /usr/share/zoneinfo/leap-seconds.list.
std::string leap_second_list_path();

// The system's list, read afresh; empty (expires_mjd 0) when the file is
// missing, unreadable, larger than 1 MiB or malformed.
leap_second_list system_leap_second_list();

// TAI - UTC on the day `mjd` by the list; false when the list does not
// cover that day (before its first step or from its expiry on).
bool list_tai_minus_utc(const leap_second_list& list, long mjd, int& seconds);

}  // namespace ephem
