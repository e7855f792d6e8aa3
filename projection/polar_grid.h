// The polar map's grid: for each pixel of the square map the surface point
// it stands for, in the viewer frame, and whether it is mapped (near side,
// clear of the limb, within DELTA). Every polar projection walks it.
#pragma once

#include <cmath>
#include <vector>

#include "angles.h"
#include "orthographic.h"
#include "project_polar.h"

// The pole mark of a polar map: a small green cross of five pixels, its
// centre on the pole at (c, c); (row, column) offsets.
constexpr int pole_mark_offsets[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// On the centre column the azimuth of a pixel is taken as if the pixel lay
// this far right of it: atan2 then has a defined direction, and the pole
// itself comes out at azimuth 0.
constexpr double centre_column_offset = 0.0001;

// Safety margins of the shortcuts below. The quantities they bound are
// computed to within about 1e-9 (the 3.141592654 of the degree constants
// being the largest part), so a decision taken outside the margin is the
// decision of the full formula; inside it the full formula is evaluated.
constexpr double polar_z3_margin = 1e-6;
constexpr double polar_sin_margin = 1e-7;

struct polar_setup {
    const polar_map_params* v;
    double sin_b0, cos_b0;
    disk_placement disk;
    // cos(lm) is cos(azimuth -+ CM): its parts in the CM direction.
    double cos_cm, sin_cm_signed;
    double z3_skip;         // below this z3 is behind the limb or beyond DELTA
    double sin_lo, sin_hi;  // sin(DELTA) less and plus the margin
};

// The disk is the circle of radius rp; a caller with an elliptic disk sets
// `disk` afterwards.
inline polar_setup make_polar_setup(const polar_map_params& v)
{
    polar_setup s;
    s.v = &v;
    s.sin_b0 = std::sin(v.b0);
    s.cos_b0 = std::cos(v.b0);
    s.disk = {v.xq, v.yq, v.rp, v.rp, std::cos(v.posangle), std::sin(v.posangle)};
    const double cm = v.cm * deg_to_rad;
    s.cos_cm = std::cos(cm);
    // The southern map counts the azimuth the other way round.
    s.sin_cm_signed = v.nflag == -1 ? -std::sin(cm) : std::sin(cm);
    const double cos_delta = std::cos(v.delta);
    s.z3_skip = (cos_delta > 0 ? cos_delta : 0) - polar_z3_margin;
    const double sin_delta = std::sin(v.delta);
    s.sin_lo = sin_delta - polar_sin_margin;
    s.sin_hi = sin_delta + polar_sin_margin;
    return s;
}

// The latitude terms of a ring of the map: every pixel at the same distance
// from the pole shares them.
struct polar_ring {
    double y_lat;  // sin(bm) * cos(b0)
    double y_lon;  // cos(bm) * sin(b0), times cos(lm)
    double z_lon;  // cos(bm) * cos(b0), times cos(lm)
    double z_lat;  // sin(bm) * sin(b0)
    double cos_bm;
    double inv_h;  // 1 / |(col_az, row)|, for the first look at cos(lm)
};

// The rings of map row `row` (offset from the centre) for |col| = 0 ... c;
// mirror-image pixels (+-col, +-row) share radius = sqrt(col*col + row*row).
inline void fill_rings(const polar_setup& s, double row, int c, std::vector<polar_ring>& rings)
{
    const polar_map_params& v = *s.v;
    for (int b = 0; b <= c; b++) {
        const double col = b;
        const double radius = std::sqrt(col * col + row * row);
        double bm = (90 - radius * v.gpp) * deg_to_rad;
        if (v.nflag == -1) bm = -bm;
        const double sin_bm = std::sin(bm);
        const double cos_bm = std::cos(bm);
        polar_ring& r = rings[b];
        r.y_lat = sin_bm * s.cos_b0;
        r.y_lon = cos_bm * s.sin_b0;
        r.z_lon = cos_bm * s.cos_b0;
        r.z_lat = sin_bm * s.sin_b0;
        r.cos_bm = cos_bm;
        const double col_az = b == 0 ? centre_column_offset : col;
        r.inv_h = 1 / std::sqrt(col_az * col_az + row * row);
    }
}

// Longitude offset from the central meridian, radians, with the sign that
// puts longitudes just above CM left of the central meridian.
inline double polar_longitude_offset(double lon, double cm)
{
    double dl = lon - cm;
    const double dl1 = dl - 360;
    const double dl2 = dl + 360;
    if (std::fabs(dl) > std::fabs(dl1)) dl = dl1;
    if (std::fabs(dl) > std::fabs(dl2)) dl = dl2;
    return -(dl * deg_to_rad);
}

// Whether asin(sqrt(x3*x3 + y3*y3)) < delta; asin is needed only near the
// boundary (asin rises at least as fast as its argument, and is NaN above 1).
inline bool within_delta(const polar_setup& s, double x3, double y3)
{
    const double q = std::sqrt(x3 * x3 + y3 * y3);
    if (q <= s.sin_lo) return true;
    if (q >= s.sin_hi) return false;
    return std::asin(q) < s.v->delta;
}

// Calls point(j, x3, y3, z3) for every mapped pixel of columns [0, end) of
// row i of the size x size map, left to right, with the rings of that row.
// False when no pixel of them is mapped.
template <class Point>
bool for_each_polar_point(const polar_setup& s, int size, int i,
                          const std::vector<polar_ring>& rings, Point&& point, int end)
{
    const polar_map_params& v = *s.v;
    const int c = size / 2;
    const double row = i - c;
    bool mapped = false;
    for (int j = 0; j < end; j++) {
        const double col = j - c;
        const polar_ring& r = rings[j < c ? c - j : j - c];
        const double col_az = std::fabs(col) < centre_column_offset ? centre_column_offset : col;

        // A first look from the direction cosines of (col_az, row), without
        // the trigonometry: pixels well behind the limb are passed over.
        const double cos_lm_near = (col_az * s.cos_cm + row * s.sin_cm_signed) * r.inv_h;
        if (r.z_lon * cos_lm_near - r.z_lat < s.z3_skip) continue;

        double lon = std::atan2(row, col_az) * rad_to_deg;
        if (v.nflag == -1) lon = 360 - lon;
        if (lon < 0) lon += 360;
        const double lm = polar_longitude_offset(lon, v.cm);
        const double sin_lm = std::sin(lm);
        const double cos_lm = std::cos(lm);

        const double x3 = r.cos_bm * sin_lm;
        const double y3 = r.y_lat + r.y_lon * cos_lm;
        const double z3 = r.z_lon * cos_lm - r.z_lat;
        if (!in_front_of_limb(x3, y3, z3)) continue;
        if (!within_delta(s, x3, y3)) continue;
        point(j, x3, y3, z3);
        mapped = true;
    }
    return mapped;
}

// The same for the whole row.
template <class Point>
bool for_each_polar_point(const polar_setup& s, int size, int i,
                          const std::vector<polar_ring>& rings, Point&& point)
{
    return for_each_polar_point(s, size, i, rings, point, size);
}
