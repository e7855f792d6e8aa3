#include "ephemeris_messages.h"

#include <atomic>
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

std::string leap_second_warning(const time_scales& t, std::string_view time_text)
{
    const std::string text(time_text);
    if (t.leap_seconds == leap_second_status::after_table) {
        char value[32];
        std::snprintf(value, sizeof value, "%.3f", t.tt_minus_utc);
        return "Warning: " + text + " lies beyond the leap-second tables (ERFA's and " +
               leap_second_list_path() + "); TT - UTC = " + value +
               " s (the last known value) is used.";
    }
    if (t.leap_seconds == leap_second_status::before_utc)
        return "Warning: " + text + " is before 1960, when UTC began; TT - UTC = 32.184 s is used.";
    return "";
}

void warn_about_leap_seconds(const time_scales& t, std::string_view time_text)
{
    // A run converts a time more than once (the request checked, then the
    // frame's time): the user hears of the tables once.
    static std::atomic<bool> warned{false};
    const std::string line = leap_second_warning(t, time_text);
    if (line.empty() || warned.exchange(true)) return;
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace ephem
