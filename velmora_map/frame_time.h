// The time of a frame when none is given: FITS DATE-OBS (plus half the
// exposure) or the YYYY-MM-DD-HHMM_T pattern at the start of the file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utc_time.h"

// "2026-12-24-0312_4..." gives "2026-12-24T03:12:24" (T tenths of a
// minute); nullopt when the file name does not start with the pattern.
std::optional<std::string> time_text_from_file_name(std::string_view path);

// t moved on by `seconds` (a day with a leap second counts it); nullopt when
// the result leaves the calendar ERFA converts.
std::optional<ephem::utc_time> add_seconds(const ephem::utc_time& t, double seconds);

// YYYY-MM-DDTHH:MM:SS.ssssss, as parse_utc_time reads it back.
std::string utc_time_text(const ephem::utc_time& t);
