#include "map_angles.h"

#include <cmath>
#include <numbers>

namespace
{

constexpr double deg = std::numbers::pi / 180;

// The unit vector at planetocentric latitude lat and west longitude lon.
void direction(double lat, double west_lon, double out[3])
{
    const double b = lat * deg, l = -west_lon * deg;
    out[0] = std::cos(b) * std::cos(l);
    out[1] = std::cos(b) * std::sin(l);
    out[2] = std::sin(b);
}

}  // namespace

map_angles make_map_angles(const map_grid& grid, latitude_kind latitude, double flattening,
                           double cm, double b0, const sun_point& sun)
{
    map_angles a;
    a.grid = grid;
    a.latitude = latitude;
    a.flattening = latitude == latitude_kind::classic ? 0 : flattening;
    direction(-b0, cm, a.earth);
    direction(sun.lat, sun.lon, a.sun);
    return a;
}

void map_row_angles(const map_angles& a, int i, double* mu, double* mu0)
{
    for (int j = 0; j < a.grid.width; j++) {
        double lon, lat;
        if (!map_to_lonlat(a.grid, j, i, lon, lat)) {
            mu[j] = mu0[j] = -1;
            continue;
        }
        // The surface normal at the planetographic latitude of the row.
        double phi = lat * deg;
        if (a.latitude == latitude_kind::centric) phi = graphic_from_centric(phi, a.flattening);
        const double l = -lon * deg;
        const double n[3] = {std::cos(phi) * std::cos(l), std::cos(phi) * std::sin(l),
                             std::sin(phi)};
        mu[j] = n[0] * a.earth[0] + n[1] * a.earth[1] + n[2] * a.earth[2];
        mu0[j] = n[0] * a.sun[0] + n[1] * a.sun[1] + n[2] * a.sun[2];
    }
}
