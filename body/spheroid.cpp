#include "spheroid.h"

#include <cmath>

#include "angles.h"

namespace
{

// tan(out) = factor * tan(in), quadrant kept: the pole maps to the pole.
double scaled_latitude(double lat, double factor)
{
    return std::atan2(factor * std::sin(lat), std::cos(lat));
}

}  // namespace

double planet_flattening(const ephem::planet_constants& planet)
{
    return 1 - planet.polar_radius_km / planet.equatorial_radius_km;
}

double apparent_polar_ratio(double flattening, double b0_deg)
{
    const double de = -b0_deg * deg;
    const double q = 1 - flattening;
    const double cd = std::cos(de), sd = std::sin(de);
    return std::sqrt(q * q * cd * cd + sd * sd);
}

double apparent_polar_ratio(const ephem::planet_constants& planet, double b0_deg)
{
    const double a = planet.equatorial_radius_km;
    const double c = planet.polar_radius_km;
    const double de = -b0_deg * deg;
    const double cd = std::cos(de), sd = std::sin(de);
    return std::sqrt(c * c * cd * cd + a * a * sd * sd) / a;
}

std::optional<double> flattening_from_ratio(double ratio, double b0_deg)
{
    if (ratio >= 1) return 0.0;
    const double de = -b0_deg * deg;
    const double cd = std::cos(de), sd = std::sin(de);
    const double q2 = (ratio * ratio - sd * sd) / (cd * cd);
    if (!(q2 > 0)) return std::nullopt;
    return 1 - std::sqrt(q2);
}

double centric_from_graphic(double graphic, double flattening)
{
    const double q = 1 - flattening;
    return scaled_latitude(graphic, q * q);
}

double graphic_from_centric(double centric, double flattening)
{
    const double q = 1 - flattening;
    return scaled_latitude(centric, 1 / (q * q));
}

double parametric_from_graphic(double graphic, double flattening)
{
    return scaled_latitude(graphic, 1 - flattening);
}

double graphic_from_parametric(double parametric, double flattening)
{
    return scaled_latitude(parametric, 1 / (1 - flattening));
}

const char* latitude_name(latitude_kind kind)
{
    switch (kind) {
        case latitude_kind::centric:
            return "centric";
        case latitude_kind::classic:
            return "classic";
        default:
            return "graphic";
    }
}

std::optional<latitude_kind> latitude_from_name(std::string_view name)
{
    if (name == "graphic") return latitude_kind::graphic;
    if (name == "centric") return latitude_kind::centric;
    if (name == "classic") return latitude_kind::classic;
    return std::nullopt;
}
