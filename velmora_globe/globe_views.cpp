#include "globe_views.h"

#include "map_layout.h"
#include "planet_constants.h"
#include "resolve_observation.h"
#include "time_scales.h"
#include "utc_time.h"

namespace
{

bool refuse(std::string& message, const std::string& text)
{
    message = text + "\n";
    return false;
}

// The planet's key, from --planet or else the maps; empty when neither names one.
std::string planet_key(const globe_options& opt, const view_basis& basis)
{
    if (opt.planet.empty()) return basis.planet;
    const ephem::planet_constants* p = ephem::find_planet(opt.planet);
    return p != nullptr ? std::string(p->key) : opt.planet;
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

observation_request request_of(const globe_options& opt, const view_basis& basis)
{
    observation_request r;
    r.planet = planet_key(opt, basis);
    r.system = basis.system.empty() ? upper(opt.system) : basis.system;
    r.time = opt.time;
    r.cm = opt.cm;
    r.b0 = opt.b0;
    r.pa = opt.pa;
    r.sun = opt.sun;
    r.north = opt.north;
    return r;
}

// The UTC text `minutes` after `utc`; empty when it is no valid time.
std::string minutes_later(const std::string& utc, double minutes)
{
    const auto t = ephem::parse_utc_time(utc);
    if (!t) return {};
    const auto scales = ephem::to_time_scales(*t);
    if (!scales) return {};
    ephem::julian_date jd = scales->utc;
    jd.fraction += minutes / 1440;
    return ephem::utc_text(jd);
}

// The view at the request's time or, without one, from its CM and B0 alone
// (the planet and system kept for the record).
bool resolve(observation_request r, observation& o, std::string& message)
{
    if (!r.time.empty()) return resolve_observation(r, {}, o, message);
    const std::string planet = r.planet, system = r.system;
    r.planet.clear();
    r.system.clear();
    if (!resolve_observation(r, {}, o, message)) return false;
    o.planet = planet;
    o.system = system;
    if (const ephem::planet_constants* p = ephem::find_planet(planet); p && system.empty())
        o.system = std::string(p->default_system);
    return true;
}

}  // namespace

bool check_views(const globe_options& opt, const view_basis& basis, std::string& message)
{
    const observation_request r = request_of(opt, basis);
    if (!opt.planet.empty() && ephem::find_planet(opt.planet) == nullptr) {
        observation_request named;
        named.planet = opt.planet;
        return check_observation_request(named, message);
    }
    if (!opt.planet.empty() && !basis.planet.empty() && r.planet != basis.planet)
        return refuse(message, "Option --planet " + opt.planet + " is not the maps' planet " +
                                   basis.planet + ".");
    if (!opt.system.empty() && !basis.system.empty() && upper(opt.system) != basis.system)
        return refuse(message, "Option --system " + opt.system +
                                   " is not the maps' longitude system " + basis.system + ".");
    if (!opt.time.empty() && r.planet.empty())
        return refuse(message, "Option --time needs --planet (the maps don't name their planet).");
    if (opt.time.empty() && (!opt.cm || !opt.b0))
        return refuse(message, "The view is unknown: give --cm and --b0, or --time.");
    if (!opt.system.empty() && r.planet.empty())
        return refuse(message, "Option --system needs a planet (--planet or the maps').");
    // A system the maps name without their planet is only recorded.
    observation_request checked = r;
    if (checked.planet.empty()) checked.system.clear();
    return check_observation_request(checked, message);
}

bool picture_view(const globe_options& opt, const view_basis& basis, int k, observation& o,
                  std::string& message)
{
    observation_request r = request_of(opt, basis);
    if (opt.interval) {
        // Each frame the view at its own time; a --cm of the user's own
        // turns on with the planet.
        r.time = k == 0 ? opt.time : minutes_later(opt.time, k * *opt.interval);
        if (r.time.empty()) return refuse(message, "Time --time " + opt.time + " is invalid.");
        if (opt.cm && k > 0) {
            observation_request raw = r;
            raw.cm.reset();
            observation now, start;
            if (!resolve(raw, now, message)) return false;
            raw.time = opt.time;
            if (!resolve(raw, start, message)) return false;
            r.cm = longitude_0_360(*opt.cm + now.cm - start.cm);
        }
        return resolve(r, o, message);
    }
    if (!resolve(r, o, message)) return false;
    if (k > 0) {
        // The planet turned by k steps, the Sun where it stands.
        const double step = opt.step ? *opt.step : 360.0 / opt.frames;
        o.cm = longitude_0_360(o.cm + k * step);
        if (o.sun) o.sun->lon = longitude_0_360(o.sun->lon + k * step);
    }
    return true;
}
