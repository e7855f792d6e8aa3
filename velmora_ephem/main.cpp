#include <cstdio>
#include <span>

#include "command_line.h"
#include "ephemeris.h"
#include "ephemeris_messages.h"
#include "planet_constants.h"
#include "report.h"
#include "resource_guard.h"
#include "time_scales.h"
#include "utc_time.h"

namespace
{

int run(int argc, char** argv)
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
        std::fputs(ephem::unknown_planet_message(cl->planet).c_str(), stderr);
        return 1;
    }

    const auto utc = ephem::parse_utc_time(cl->time);
    const auto time = utc ? ephem::to_time_scales(*utc) : std::nullopt;
    if (!time) {
        std::fputs(ephem::invalid_time_message(cl->time).c_str(), stderr);
        return 1;
    }
    ephem::warn_about_leap_seconds(*time, cl->time);

    const ephem::ephemeris e = ephem::compute_ephemeris(*planet, *time);
    const std::string report =
        cl->json ? ephem::json_report(*planet, *time, e) : ephem::text_report(*planet, *time, e);
    std::fputs(report.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return run_within_resources([&] { return run(argc, argv); },
                                [] {
                                    std::fputs(memory_failed_line, stderr);
                                    return 1;
                                });
}
