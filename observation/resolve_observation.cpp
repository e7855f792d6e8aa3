#include "resolve_observation.h"

#include <cmath>

#include "ephemeris.h"
#include "ephemeris_messages.h"
#include "frame_time.h"
#include "map_layout.h"
#include "time_scales.h"
#include "utc_time.h"

namespace
{

bool has_system(const ephem::planet_constants& planet, const std::string& name)
{
    for (const ephem::meridian_system& s : planet.systems)
        if (s.name == name) return true;
    return false;
}

}  // namespace

double normalized_angle(double deg)
{
    double a = std::fmod(deg, 360.0);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
}

const ephem::planet_constants* requested_planet(const observation_request& r)
{
    return r.planet.empty() ? nullptr : ephem::find_planet(r.planet);
}

bool check_observation_request(const observation_request& r, std::string& message)
{
    const ephem::planet_constants* planet = requested_planet(r);
    if (!r.planet.empty() && !planet) {
        message = ephem::unknown_planet_message(r.planet);
        return false;
    }
    if (!r.system.empty() && (!planet || !has_system(*planet, r.system))) {
        message = "Longitude system --system " + r.system +
                  " is not one of the planet's (Jupiter: I, II or III; Saturn: III).\n";
        return false;
    }
    if (!planet && (!r.cm || !r.b0)) {
        message = "The geometry is unknown: give --planet (and the time) or --cm and --b0.\n";
        return false;
    }
    if (!r.time.empty()) {
        const auto utc = ephem::parse_utc_time(r.time);
        if (!utc || !ephem::to_time_scales(*utc)) {
            message = ephem::invalid_time_message(r.time);
            return false;
        }
    }
    return true;
}

bool resolve_observation(const observation_request& r, const frame_clock& clock, observation& o,
                         std::string& message, std::vector<std::string>* warnings)
{
    if (!check_observation_request(r, message)) return false;
    o = observation{};
    const ephem::planet_constants* planet = requested_planet(r);
    if (planet) {
        o.planet = std::string(planet->key);
        o.system = r.system.empty() ? std::string(planet->default_system) : r.system;
    }

    std::optional<ephem::time_scales> time;
    if (planet && !frame_time(r.time, clock, time, o.time_source, message, warnings)) return false;
    const bool needs_ephemeris = !r.cm || !r.b0 || !r.pa;
    if (planet && !time && needs_ephemeris) {
        message = "The time of " + clock.path +
                  " is needed: give --time UTC (the frame has no DATE-OBS and its name does not "
                  "start with YYYY-MM-DD-HHMM_T).\n";
        return false;
    }

    if (time) {
        const ephem::ephemeris e = ephem::compute_ephemeris(*planet, *time);
        o.time_utc = ephem::utc_text(*time);
        const double cm = ephem::system_cm(e, o.system).value_or(e.cm);
        const double sun_lon = ephem::system_subsolar_lon(e, o.system).value_or(e.subsolar_lon);
        o.cm = r.cm ? *r.cm : cm;
        o.b0 = r.b0 ? *r.b0 : e.b0;
        o.p = e.p;
        // A CM of the user's own keeps the Sun where it is relative to it.
        o.sun = sun_point{e.ds, longitude_0_360(sun_lon + (o.cm - cm))};
    } else {
        o.cm = *r.cm;
        o.b0 = *r.b0;
    }
    if (r.sun) o.sun = r.sun;
    o.north = r.north;
    o.pa = r.pa ? *r.pa : normalized_angle(r.north + o.p.value_or(0));
    return true;
}
