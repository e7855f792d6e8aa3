#include "ephemeris.h"

#include <erfa.h>
#include <erfam.h>

#include "body_frame.h"
#include "disk.h"
#include "heliocentric.h"
#include "light_time.h"
#include "position_angle.h"
#include "rotation_model.h"

namespace ephem
{

namespace
{

vec3 negated(const vec3& v)
{
    return {-v[0], -v[1], -v[2]};
}

// CM and the sub-solar longitude in each of the planet's named systems, all with the same pole
// and the same light time.
void add_system_meridians(ephemeris& e, const planet_constants& planet, double emission_days,
                          const vec3& to_earth, const vec3& to_sun)
{
    for (const meridian_system& system : planet.systems) {
        const orientation o = orientation_at(planet, system.w, emission_days);
        const double cm = sub_point(o, to_earth).west_longitude;
        const double sun = sub_point(o, to_sun).west_longitude;
        e.systems.push_back({system.name, cm, sun});
    }
}

}  // namespace

ephemeris compute_ephemeris(const planet_constants& planet, const time_scales& time)
{
    const earth_state earth = earth_at(time.tdb);
    const light_path path = trace_light(planet.plan94_index, time.tdb, earth.position);

    // The planet is seen as it was when the light left it.
    const double emission_days = days_since_j2000(time.tdb) - path.light_time_days;
    const orientation o = orientation_at(planet, planet.prime_meridian, emission_days);
    const vec3 to_earth = negated(path.rho);
    const vec3 to_sun = negated(path.planet);

    ephemeris e{};
    const surface_point sub_earth = sub_point(o, to_earth);
    e.cm = sub_earth.west_longitude;
    if (planet.east_longitudes) e.cm_iau_east = eraAnp((360.0 - e.cm) * ERFA_DD2R) * ERFA_DR2D;
    add_system_meridians(e, planet, emission_days, to_earth, to_sun);

    e.de = sub_earth.latitude;
    const surface_point sub_sun = sub_point(o, to_sun);
    e.ds = sub_sun.latitude;
    e.subsolar_lon = sub_sun.west_longitude;
    e.b0 = -e.de;
    e.p = position_angle(o, apparent_direction(path.rho, earth), true_equator_of_date(time.tt));

    e.phase_angle = phase_angle(path.planet, path.rho);
    e.illuminated_fraction = illuminated_fraction(e.phase_angle);
    const apparent_diameters size = apparent_size(planet, path.distance_au, e.de);
    e.diameter_equatorial = size.equatorial;
    e.diameter_polar = size.polar;

    vec3 planet_position = path.planet;
    e.distance_au = path.distance_au;
    e.sun_distance_au = eraPm(planet_position.data());
    return e;
}

std::optional<double> system_cm(const ephemeris& e, std::string_view system)
{
    for (const system_meridian& s : e.systems)
        if (s.name == system) return s.cm;
    return std::nullopt;
}

std::optional<double> system_subsolar_lon(const ephemeris& e, std::string_view system)
{
    for (const system_meridian& s : e.systems)
        if (s.name == system) return s.subsolar_lon;
    return std::nullopt;
}

}  // namespace ephem
