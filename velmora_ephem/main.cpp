#include <cstdio>
#include <span>

#include "command_line.h"
#include "ephemeris.h"
#include "planet_constants.h"
#include "report.h"
#include "time_scales.h"
#include "utc_time.h"

namespace
{

void warn_about_leap_seconds(const ephem::time_scales& t, const char* time_arg)
{
    if (t.leap_seconds == ephem::leap_second_status::after_table)
        std::fprintf(stderr,
                     "Warning: %s lies beyond ERFA's leap-second table; TT - UTC = %.3f s (the "
                     "last known value) "
                     "is used.\n",
                     time_arg, t.tt_minus_utc);
    else if (t.leap_seconds == ephem::leap_second_status::before_utc)
        std::fprintf(stderr,
                     "Warning: %s is before 1960, when UTC began; TT - UTC = 32.184 s is used.\n",
                     time_arg);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::span<const char* const> args(argv + 1,
                                            static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    const auto cl = ephem::read_command_line(args);
    if (!cl) {
        std::fputs(ephem::usage_text(argc > 0 ? argv[0] : "velmora_ephem").c_str(), stderr);
        return 1;
    }

    const ephem::planet_constants* planet = ephem::find_planet(cl->planet);
    if (!planet) {
        std::fprintf(stderr,
                     "Unknown planet %s (must be mercury, venus, mars, jupiter or saturn).\n",
                     cl->planet.c_str());
        return 1;
    }

    const auto utc = ephem::parse_utc_time(cl->time);
    const auto time = utc ? ephem::to_time_scales(*utc) : std::nullopt;
    if (!time) {
        std::fprintf(stderr,
                     "Invalid time %s (must be UTC as YYYY-MM-DDTHH:MM[:SS], 1900...2100).\n",
                     cl->time.c_str());
        return 1;
    }
    warn_about_leap_seconds(*time, cl->time.c_str());

    const ephem::ephemeris e = ephem::compute_ephemeris(*planet, *time);
    const std::string report =
        cl->json ? ephem::json_report(*planet, *time, e) : ephem::text_report(*planet, *time, e);
    std::fputs(report.c_str(), stdout);
    return 0;
}
