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

// A warning on the standard error stream when TT - UTC is not from ERFA's leap-second table.
void warn_about_leap_seconds(const time_scales& t, std::string_view time_text);

}  // namespace ephem
