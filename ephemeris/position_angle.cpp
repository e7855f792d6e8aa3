#include "position_angle.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace ephem
{

vec3 apparent_direction(const vec3& rho, const earth_state& earth)
{
    vec3 r = rho;
    vec3 natural{};
    double distance = 0.0;
    eraPn(r.data(), &distance, natural.data());
    // Barycentric velocity of the Earth in units of c.
    vec3 v{};
    for (int i = 0; i < 3; ++i) v[i] = earth.barycentric_velocity[i] * ERFA_AULT / ERFA_DAYSEC;
    vec3 e = earth.position;
    const double sun_distance = eraPm(e.data());
    const double bm1 = std::sqrt(1.0 - eraPdp(v.data(), v.data()));
    vec3 apparent{};
    eraAb(natural.data(), v.data(), sun_distance, bm1, apparent.data());
    return apparent;
}

mat3 true_equator_of_date(const julian_date& tt)
{
    mat3 m{};
    eraPnm06a(tt.day, tt.fraction, m.r);
    return m;
}

double position_angle(const orientation& o, const vec3& direction, const mat3& to_date)
{
    mat3 m = to_date;
    vec3 pole{}, pole_date{}, u = direction, u_date{};
    eraS2c(o.pole_ra * ERFA_DD2R, o.pole_dec * ERFA_DD2R, pole.data());
    eraRxp(m.r, pole.data(), pole_date.data());
    eraRxp(m.r, u.data(), u_date.data());

    // e: east on the sky at the planet, m: north.
    vec3 z{0.0, 0.0, 1.0}, z_cross_u{}, east{}, north{};
    eraPxp(z.data(), u_date.data(), z_cross_u.data());
    double length = 0.0;
    eraPn(z_cross_u.data(), &length, east.data());
    eraPxp(u_date.data(), east.data(), north.data());
    return eraAnp(std::atan2(eraPdp(pole_date.data(), east.data()),
                             eraPdp(pole_date.data(), north.data()))) *
           ERFA_DR2D;
}

}  // namespace ephem
