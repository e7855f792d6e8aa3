#include "measurement.h"

#include <cmath>
#include <limits>

#include "angles.h"
#include "map_layout.h"

const char* const system_names[system_count] = {"I", "II", "III"};

namespace
{

constexpr double no_value = std::numeric_limits<double>::quiet_NaN();
// The local hour is the 24th part of the planet's solar day: 15 degrees.
constexpr double degrees_per_hour = 15;

point_measure nothing_measured(const measure_geometry& g)
{
    point_measure m;
    m.lon = m.lat_graphic = m.lat_centric = m.lat_classic = no_value;
    m.emission = m.incidence = m.local_time_h = no_value;
    for (double& l : m.lon_system) l = no_value;
    m.phase = phase_of(g);
    return m;
}

}  // namespace

double west_longitude(double lon)
{
    const double l = longitude_0_360(lon);
    return l == 0 ? 0.0 : l;
}

double angle_of(double cosine)
{
    return std::acos(std::fmax(-1.0, std::fmin(1.0, cosine))) / deg;
}

double incidence_of(const measure_geometry& g, const surface_point& s)
{
    return g.nav.sun_known ? angle_of(s.mu0) : no_value;
}

double phase_of(const measure_geometry& g)
{
    return g.nav.sun_known ? phase_angle(g.nav) : no_value;
}

double sky_x(const measure_geometry& g, double x)
{
    return g.flip ? (g.width - 1) - x : x;
}

point_measure describe_point(const measure_geometry& g, const surface_point& s)
{
    point_measure m = nothing_measured(g);
    m.on_disk = true;
    m.lon = west_longitude(s.lon);
    for (int k = 0; k < system_count; k++)
        if (g.system_offset[k]) m.lon_system[k] = west_longitude(s.lon + *g.system_offset[k]);
    if (g.latitude == latitude_kind::classic) {
        m.lat_classic = s.lat;
    } else {
        m.lat_graphic = s.lat;
        m.lat_centric = s.lat_centric;
    }
    m.emission = angle_of(s.mu);
    m.ring_in_front = s.ring_in_front;
    m.ring_shadow = s.ring_shadow;
    if (g.nav.sun_known) {
        m.incidence = incidence_of(g, s);
        m.night = !(s.mu0 > 0);
        // Noon where the Sun stands on the point's meridian; afternoon once
        // the Sun's longitude has moved on past it.
        const double past_noon = std::remainder(g.view.sun->lon - s.lon, 360.0);
        m.local_time_h = g.solar_sense * past_noon / degrees_per_hour;
    }
    return m;
}

point_measure measure_frame_pixel(const measure_geometry& g, double x, double y)
{
    surface_point s;
    if (!frame_to_planet(g.nav, sky_x(g, x), y, s)) return nothing_measured(g);
    return describe_point(g, s);
}
