// The ephemeris' messages to the user, the same in every program that takes a planet and a time.
#pragma once

#include <string>
#include <string_view>

#include "time_scales.h"

namespace ephem
{

// "Unknown planet NAME (must be ...).\n"
std::string unknown_planet_message(std::string_view name);

// "Invalid time TEXT (must be UTC as ...).\n"
std::string invalid_time_message(std::string_view text);

// The warning, one line without its end, when TT - UTC is not from a leap-second table (ERFA's
// or the system's list): the time lies past both, or before 1960. Empty when it is from one.
std::string leap_second_warning(const time_scales& t, std::string_view time_text);

// That warning on the standard error stream, once in a run: later calls are quiet.
void warn_about_leap_seconds(const time_scales& t, std::string_view time_text);

}  // namespace ephem
