#include "project_frame.h"

#include <cmath>
#include <new>

#include "angles.h"
#include "equatorial_grid.h"
#include "frame_samplers.h"
#include "limb_darkening.h"
#include "parallel_rows.h"
#include "polar_grid.h"
#include "project_equatorial.h"
#include "project_polar.h"

namespace
{

bool lit(const frame_map_params& v, double x3, double y3, double z3)
{
    return !v.sun_known || x3 * v.sun[0] + y3 * v.sun[1] + z3 * v.sun[2] > 0;
}

// One mapped surface point into its map pixel: night side and points off
// the image stay without data.
template <class Sampler>
void map_point(const frame_map_params& v, const Sampler& sample, double x3, double y3, double z3,
               uint16_t* px)
{
    if (!lit(v, x3, y3, z3)) return;
    const double cl = limb_darkening_factor(v.beta, x3, y3);
    double x, y;
    place_on_disk(v.disk, x3, y3, x, y);
    if (sample(x, y, cl, px)) px[3] = Sampler::full;
}

template <class Sampler>
void equatorial_rows(const frame_map_params& v, const equatorial_grid& g, const Sampler& sample,
                     rgba_map& map, int first, int last)
{
    for (int i = first; i < last; i++) {
        const equatorial_row r = grid_row(g, i);
        uint16_t* row = map.samples.data() + static_cast<size_t>(i) * map.width * 4;
        for (int j = 0; j < map.width; j++) {
            double x3, y3, z3;
            if (!grid_point(g, r, j, x3, y3, z3)) continue;
            map_point(v, sample, x3, y3, z3, row + static_cast<size_t>(j) * 4);
        }
    }
}

// Rings a = first ... last-1: rows c - a and c + a share them.
template <class Sampler>
void polar_rows(const frame_map_params& v, const polar_setup& s, const Sampler& sample,
                rgba_map& map, int first, int last)
{
    const int size = map.width;
    const int c = size / 2;
    std::vector<polar_ring> rings(static_cast<size_t>(c) + 1);
    for (int a = first; a < last; a++) {
        fill_rings(s, -a, c, rings);
        const int rows[2] = {c - a, c + a};
        for (int k = 0; k < (a == 0 ? 1 : 2); k++) {
            const int i = rows[k];
            if (i >= size) continue;
            uint16_t* row = map.samples.data() + static_cast<size_t>(i) * size * 4;
            for_each_polar_point(s, size, i, rings, [&](int j, double x3, double y3, double z3) {
                map_point(v, sample, x3, y3, z3, row + static_cast<size_t>(j) * 4);
            });
        }
    }
}

template <class Sampler>
rgba_map project(const frame_map_params& v, const Sampler& sample, int depth, int width, int height,
                 int threads)
{
    rgba_map map;
    try {
        map.samples.resize(static_cast<size_t>(width) * height * 4);  // zero: no data
    } catch (const std::bad_alloc&) {
        return map;
    }
    map.width = width;
    map.height = height;
    map.depth = depth;
    if (v.layout == map_layout::equatorial) {
        const equatorial_grid g = make_equatorial_grid(v.cm, v.b0, v.delta, v.gpp, width, height);
        parallel_rows(height, default_band_rows, threads, [&](int first, int last) {
            equatorial_rows(v, g, sample, map, first, last);
        });
    } else {
        const polar_map_params pv = {v.layout == map_layout::north ? 1 : -1,
                                     v.cm,
                                     v.b0,
                                     v.delta,
                                     v.gpp,
                                     v.beta,
                                     v.disk.xq,
                                     v.disk.yq,
                                     0,
                                     v.disk.rp};
        polar_setup s = make_polar_setup(pv);
        s.disk = v.disk;
        // Bands of rings, each ring two rows of the map.
        parallel_rows(width / 2 + 1, default_band_rows / 2, threads,
                      [&](int first, int last) { polar_rows(v, s, sample, map, first, last); });
        if (v.pole_mark && width >= 3) mark_pole(map);
    }
    return map;
}

}  // namespace

void frame_map_size(const frame_map_params& v, double min_lat, int& width, int& height)
{
    if (v.layout == map_layout::equatorial) {
        width = equatorial_map_width(v.gpp);
        height = equatorial_map_height(v.gpp);
    } else {
        width = height = 2 * polar_half_size(min_lat, v.gpp);
    }
}

rgba_map project_frame16(const frame_map_params& v, const frame& f, int width, int height,
                         int threads)
{
    return project(v, sampler16{f}, 16, width, height, threads);
}

rgba_map project_frame8(const frame_map_params& v, const rgb_image& img, int width, int height,
                        int threads)
{
    return project(v, sampler8{img}, 8, width, height, threads);
}

void mark_pole(rgba_map& map)
{
    const int c = map.width / 2;
    const uint16_t full = map.depth == 16 ? 65535 : 255;
    for (const auto& d : pole_mark_offsets) {
        uint16_t* px =
            map.samples.data() + (static_cast<size_t>(c + d[0]) * map.width + c + d[1]) * 4;
        px[0] = 0;
        px[1] = full;
        px[2] = 0;
        px[3] = full;
    }
}
