#include "ephemeris_messages.h"

#include <cstdio>

namespace ephem
{

std::string unknown_planet_message(std::string_view name)
{
    return "Unknown planet " + std::string(name) +
           " (must be mercury, venus, mars, jupiter or saturn).\n";
}

std::string invalid_time_message(std::string_view text)
{
    return "Invalid time " + std::string(text) +
           " (must be UTC as YYYY-MM-DDTHH:MM[:SS], 1900...2100).\n";
}

void warn_about_leap_seconds(const time_scales& t, std::string_view time_text)
{
    const std::string text(time_text);
    if (t.leap_seconds == leap_second_status::after_table)
        std::fprintf(stderr,
                     "Warning: %s lies beyond ERFA's leap-second table; TT - UTC = %.3f s (the "
                     "last known value) is used.\n",
                     text.c_str(), t.tt_minus_utc);
    else if (t.leap_seconds == leap_second_status::before_utc)
        std::fprintf(stderr,
                     "Warning: %s is before 1960, when UTC began; TT - UTC = 32.184 s is used.\n",
                     text.c_str());
}

}  // namespace ephem
