#include "map_geometry.h"

#include <cmath>
#include <numbers>

#include "ephemeris.h"
#include "ephemeris_messages.h"
#include "frame_time.h"
#include "time_scales.h"
#include "utc_time.h"

namespace
{

// A planet flattened by more than this shows the direction of its axis in
// the outline of the disk (Jupiter and Saturn; Mars' 0.006 does not).
constexpr double visible_flattening = 0.03;

bool has_system(const ephem::planet_constants& planet, const std::string& name)
{
    for (const ephem::meridian_system& s : planet.systems)
        if (s.name == name) return true;
    return false;
}

std::string default_system(const ephem::planet_constants& planet)
{
    if (has_system(planet, "II")) return "II";
    if (has_system(planet, "III")) return "III";
    return "";
}

double system_value(const std::string& system, double iau, const std::optional<double>& i,
                    const std::optional<double>& ii, const std::optional<double>& iii)
{
    if (system == "I" && i) return *i;
    if (system == "II" && ii) return *ii;
    if (system == "III" && iii) return *iii;
    return iau;
}

// The time the frame was taken: --time, the FITS header's mid-exposure, or
// the file name; false with the message when one is there but unreadable.
// An empty `text` means none was found.
bool frame_time(const map_options& opt, const frame& f, std::optional<ephem::time_scales>& time,
                std::string& source, std::string& message)
{
    std::string text;
    std::optional<ephem::utc_time> utc;
    if (!opt.time.empty()) {
        source = "--time";
        text = opt.time;
        utc = ephem::parse_utc_time(text);
    } else if (!f.date_obs.empty()) {
        source = "DATE-OBS";
        utc = ephem::parse_utc_time(f.date_obs);
        if (!utc) {
            message = "Frame " + opt.imgfile + " has DATE-OBS " + f.date_obs +
                      ", not a UTC time YYYY-MM-DDTHH:MM[:SS] (give --time).\n";
            return false;
        }
        if (f.exptime > 0) utc = add_seconds(*utc, f.exptime / 2);
        text = f.date_obs;
    } else if (const auto from_name = time_text_from_file_name(opt.imgfile)) {
        source = "file name";
        text = *from_name;
        utc = ephem::parse_utc_time(text);
    } else {
        return true;
    }
    if (utc) time = ephem::to_time_scales(*utc);
    if (!time) {
        message = ephem::invalid_time_message(text);
        return false;
    }
    ephem::warn_about_leap_seconds(*time, text);
    return true;
}

// The disk's apparent polar radius over its equatorial radius, seen from
// latitude -b0 (degrees) of the spheroid.
double apparent_polar_ratio(const ephem::planet_constants& planet, double b0)
{
    const double a = planet.equatorial_radius_km;
    const double c = planet.polar_radius_km;
    const double de = -b0 * (std::numbers::pi / 180);
    const double cd = std::cos(de), sd = std::sin(de);
    return std::sqrt(c * c * cd * cd + a * a * sd * sd) / a;
}

}  // namespace

double normalized_angle(double deg)
{
    double a = std::fmod(deg, 360.0);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
}

bool check_planet(const map_options& opt, std::string& message)
{
    const ephem::planet_constants* planet = nullptr;
    if (!opt.planet.empty()) {
        planet = ephem::find_planet(opt.planet);
        if (!planet) {
            message = ephem::unknown_planet_message(opt.planet);
            return false;
        }
    }
    if (!opt.system.empty() && (!planet || !has_system(*planet, opt.system))) {
        message = "Longitude system --system " + opt.system +
                  " is not one of the planet's (Jupiter: I, II or III; Saturn: III).\n";
        return false;
    }
    if (!planet && (!opt.cm || !opt.b0)) {
        message = "The geometry is unknown: give --planet (and the time) or --cm and --b0.\n";
        return false;
    }
    if (!opt.time.empty()) {
        const auto utc = ephem::parse_utc_time(opt.time);
        if (!utc || !ephem::to_time_scales(*utc)) {
            message = ephem::invalid_time_message(opt.time);
            return false;
        }
    }
    return true;
}

bool resolve_geometry(const map_options& opt, const frame& f, map_geometry& g, std::string& message)
{
    if (!check_planet(opt, message)) return false;
    g = map_geometry{};
    if (!opt.planet.empty()) {
        g.planet = ephem::find_planet(opt.planet);
        g.system = opt.system.empty() ? default_system(*g.planet) : opt.system;
    }

    std::optional<ephem::time_scales> time;
    if (g.planet && !frame_time(opt, f, time, g.time_source, message)) return false;
    const bool needs_ephemeris = !opt.cm || !opt.b0 || !opt.pa;
    if (g.planet && !time && needs_ephemeris) {
        message = "The time of " + opt.imgfile +
                  " is needed: give --time UTC (the frame has no DATE-OBS and its name does not "
                  "start with YYYY-MM-DD-HHMM_T).\n";
        return false;
    }

    if (time) {
        const ephem::ephemeris e = ephem::compute_ephemeris(*g.planet, *time);
        g.time_utc = ephem::utc_text(time->utc);
        const double cm = system_value(g.system, e.cm, ephem::system_cm(e, "I"),
                                       ephem::system_cm(e, "II"), ephem::system_cm(e, "III"));
        const double sun_lon =
            system_value(g.system, e.subsolar_lon, ephem::system_subsolar_lon(e, "I"),
                         ephem::system_subsolar_lon(e, "II"), ephem::system_subsolar_lon(e, "III"));
        g.cm = opt.cm ? *opt.cm : cm;
        g.b0 = opt.b0 ? *opt.b0 : e.b0;
        g.p = e.p;
        // A CM of the user's own keeps the Sun where it is relative to it.
        g.sun = sun_point{e.ds, longitude_0_360(sun_lon + (g.cm - cm))};
    } else {
        g.cm = *opt.cm;
        g.b0 = *opt.b0;
    }
    if (opt.sun) g.sun = opt.sun;
    g.pa = opt.pa ? *opt.pa : normalized_angle(opt.north + g.p.value_or(0));
    if (g.planet) {
        g.polar_ratio = apparent_polar_ratio(*g.planet, g.b0);
        g.oblate =
            1 - g.planet->polar_radius_km / g.planet->equatorial_radius_km > visible_flattening;
    }
    return true;
}
