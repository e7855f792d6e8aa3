// The equatorial map's grid: for each map pixel the surface point it stands
// for, in the viewer frame, and whether it is mapped (near side, clear of the
// limb, within DELTA). Every equatorial projection walks the map with it.
#pragma once

#include <cmath>
#include <vector>

#include "angles.h"
#include "orthographic.h"

struct equatorial_grid {
    int width = 0, height = 0;
    double gpp = 0;
    double sin_b0 = 0, cos_b0 = 0;
    double range = 0;  // sin(DELTA) less the margin
    // The longitude of a column is the same in every row.
    std::vector<double> sin_dl, cos_dl;
};

// The latitude terms of one map row.
struct equatorial_row {
    double cos_bm, y_row, y_col, z_col, z_row;
};

// Longitude difference CM - lm of smallest magnitude, in radians.
inline double longitude_difference(double cm, double lm)
{
    double dl = cm - lm;
    const double dl1 = dl + 360;
    const double dl2 = dl - 360;
    if (std::fabs(dl1) < std::fabs(dl)) dl = dl1;
    if (std::fabs(dl2) < std::fabs(dl)) dl = dl2;
    return dl * deg_to_rad;
}

// cm and gpp in degrees, b0 and delta in radians. Column j of the map is at
// longitude (width - j) * gpp, row i at latitude (height/2 - i) * gpp.
inline equatorial_grid make_equatorial_grid(double cm, double b0, double delta, double gpp,
                                            int width, int height)
{
    equatorial_grid g;
    g.width = width;
    g.height = height;
    g.gpp = gpp;
    g.sin_b0 = std::sin(b0);
    g.cos_b0 = std::cos(b0);
    // Both angular distances from the disk centre, east-west and
    // north-south, must stay within DELTA, less a small margin on the sine
    // so that a DELTA of 90 degrees still keeps clear of the limb.
    constexpr double range_margin = 0.0001;
    g.range = std::sin(delta) - range_margin;
    g.sin_dl.resize(width);
    g.cos_dl.resize(width);
    for (int j = 0; j < width; j++) {
        const double dl3 = longitude_difference(cm, (width - j) * gpp);
        g.sin_dl[j] = std::sin(dl3);
        g.cos_dl[j] = std::cos(dl3);
    }
    return g;
}

inline equatorial_row grid_row(const equatorial_grid& g, int i)
{
    const double bm = -(i - g.height / 2) * g.gpp * deg_to_rad;
    const double sin_bm = std::sin(bm);
    const double cos_bm = std::cos(bm);
    return {cos_bm, g.cos_b0 * sin_bm, g.sin_b0 * cos_bm, g.cos_b0 * cos_bm, g.sin_b0 * sin_bm};
}

// The surface point of column j seen from latitude -B0 above meridian CM:
// x3 east, y3 north, z3 towards the observer. False when it is not mapped.
inline bool grid_point(const equatorial_grid& g, const equatorial_row& r, int j, double& x3,
                       double& y3, double& z3)
{
    x3 = r.cos_bm * g.sin_dl[j];
    y3 = r.y_row + r.y_col * g.cos_dl[j];
    z3 = r.z_col * g.cos_dl[j] - r.z_row;
    if (!in_front_of_limb(x3, y3, z3)) return false;
    if (!(std::fabs(y3) <= g.range)) return false;
    return std::fabs(x3) / std::sqrt(1 - y3 * y3) <= g.range;
}
