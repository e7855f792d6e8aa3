#include "map_emission.h"

#include <cmath>
#include <numbers>

#include "angles.h"
#include "polar_grid.h"

namespace
{

// The emission cosine of every pixel of row i of a polar map, pixel by pixel
// as the polar projection places them.
void polar_row(const map_sight& s, int i, double* mu)
{
    const map_grid& g = s.grid;
    const bool north = g.layout == map_layout::north;
    const int c = g.width / 2;
    const double row = i - c;
    for (int j = 0; j < g.width; j++) {
        const double col = j - c;
        const double col_az = std::fabs(col) < centre_column_offset ? centre_column_offset : col;
        double lon = std::atan2(row, col_az) * rad_to_deg;
        if (!north) lon = 360 - lon;
        if (lon < 0) lon += 360;
        const double lm = polar_longitude_offset(lon, s.cm);
        double bm = (90 - std::sqrt(col * col + row * row) * g.gpp) * deg_to_rad;
        if (!north) bm = -bm;
        mu[j] = std::cos(bm) * s.cos_b0 * std::cos(lm) - std::sin(bm) * s.sin_b0;
    }
}

constexpr double true_deg = std::numbers::pi / 180;

// The planetographic latitude (radians) of a map latitude (degrees).
double graphic_radians(const map_sight& s, double lat)
{
    const double phi = lat * true_deg;
    return s.latitude == latitude_kind::centric ? graphic_from_centric(phi, s.flattening) : phi;
}

// On the spheroid: the surface normal's cosine with the Earth's direction.
void spheroid_row(const map_sight& s, int i, double* mu)
{
    const map_grid& g = s.grid;
    const double* e = s.earth;
    if (g.layout == map_layout::equatorial) {
        double lon, lat;
        map_to_lonlat(g, 0, i, lon, lat);
        const double phi = graphic_radians(s, lat);
        const double cp = std::cos(phi), sp = std::sin(phi);
        for (int j = 0; j < g.width; j++) {
            map_to_lonlat(g, j, i, lon, lat);
            const double l = -lon * true_deg;
            mu[j] = cp * (std::cos(l) * e[0] + std::sin(l) * e[1]) + sp * e[2];
        }
        return;
    }
    for (int j = 0; j < g.width; j++) {
        double lon, lat;
        if (!map_to_lonlat(g, j, i, lon, lat)) {
            mu[j] = -1;
            continue;
        }
        const double phi = graphic_radians(s, lat), l = -lon * true_deg;
        mu[j] = std::cos(phi) * (std::cos(l) * e[0] + std::sin(l) * e[1]) + std::sin(phi) * e[2];
    }
}

}  // namespace

map_sight make_map_sight(const map_grid& grid, double cm, double b0, latitude_kind latitude,
                         double flattening)
{
    map_sight s;
    s.grid = grid;
    s.cm = cm;
    s.latitude = latitude;
    s.flattening = flattening;
    // The Earth at planetocentric latitude -b0, west longitude cm.
    const double de = -b0 * true_deg, l = -cm * true_deg;
    s.earth[0] = std::cos(de) * std::cos(l);
    s.earth[1] = std::cos(de) * std::sin(l);
    s.earth[2] = std::sin(de);
    if (latitude != latitude_kind::classic) return s;
    s.cos_b0 = std::cos(b0 * deg_to_rad);
    s.sin_b0 = std::sin(b0 * deg_to_rad);
    if (grid.layout == map_layout::equatorial)
        s.equatorial =
            make_equatorial_grid(cm, b0 * deg_to_rad, half_pi, grid.gpp, grid.width, grid.height);
    return s;
}

void map_row_cosines(const map_sight& s, int i, double* mu)
{
    if (s.latitude != latitude_kind::classic) {
        spheroid_row(s, i, mu);
        return;
    }
    if (s.grid.layout != map_layout::equatorial) {
        polar_row(s, i, mu);
        return;
    }
    // The z3 of the equatorial projection's grid.
    const equatorial_grid& g = s.equatorial;
    const equatorial_row r = grid_row(g, i);
    for (int j = 0; j < g.width; j++) mu[j] = r.z_col * g.cos_dl[j] - r.z_row;
}

void map_emission_cosines(const map_grid& grid, double cm, double b0, std::vector<double>& mu,
                          latitude_kind latitude, double flattening)
{
    const map_sight s = make_map_sight(grid, cm, b0, latitude, flattening);
    mu.assign(static_cast<size_t>(grid.width) * grid.height, 0.0);
    for (int i = 0; i < grid.height; i++)
        map_row_cosines(s, i, mu.data() + static_cast<size_t>(i) * grid.width);
}
