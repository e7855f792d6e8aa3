#include "disk.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace ephem
{

double phase_angle(const vec3& planet, const vec3& rho)
{
    // Angle between planet->Sun (-planet) and planet->Earth (-rho): the two minus signs cancel.
    vec3 a = planet, b = rho, cross{};
    eraPxp(a.data(), b.data(), cross.data());
    return std::atan2(eraPm(cross.data()), eraPdp(a.data(), b.data())) * ERFA_DR2D;
}

double illuminated_fraction(double phase_angle_deg)
{
    return (1.0 + std::cos(phase_angle_deg * ERFA_DD2R)) / 2.0;
}

apparent_diameters apparent_size(const planet_constants& planet, double distance_au, double de_deg)
{
    const double a = planet.equatorial_radius_km;
    const double c = planet.polar_radius_km;
    const double distance_km = distance_au * ERFA_DAU / 1000.0;
    const double equatorial = 2.0 * std::asin(a / distance_km) * ERFA_DR2AS;
    const double cos_de = std::cos(de_deg * ERFA_DD2R);
    const double sin_de = std::sin(de_deg * ERFA_DD2R);
    const double polar =
        equatorial * std::sqrt(c * c * cos_de * cos_de + a * a * sin_de * sin_de) / a;
    return {equatorial, polar};
}

}  // namespace ephem
