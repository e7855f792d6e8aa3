#include "project_frame.h"

#include <algorithm>
#include <cmath>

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
template <class Sampler, class Sample>
void map_point(const frame_map_params& v, const Sampler& sample, double x3, double y3, double z3,
               Sample* px)
{
    if (!lit(v, x3, y3, z3)) return;
    const double cl = limb_darkening_factor(v.beta, x3, y3);
    double x, y;
    place_on_disk(v.disk, x3, y3, x, y);
    if (sample(x, y, cl, px)) px[3] = Sampler::full;
}

template <class Sampler, class Sample>
void equatorial_rows(const frame_map_params& v, const equatorial_grid& g, const Sampler& sample,
                     rgba_raster<Sample>& map, int first, int last)
{
    for (int i = first; i < last; i++) {
        const equatorial_row r = grid_row(g, i);
        Sample* row = map.samples.data() + static_cast<size_t>(i) * map.width * 4;
        for (int j = 0; j < map.width; j++) {
            double x3, y3, z3;
            if (!grid_point(g, r, j, x3, y3, z3)) continue;
            map_point(v, sample, x3, y3, z3, row + static_cast<size_t>(j) * 4);
        }
    }
}

// Rings a = first ... last-1: rows c - a and c + a share them.
template <class Sampler, class Sample>
void polar_rows(const frame_map_params& v, const polar_setup& s, const Sampler& sample,
                rgba_raster<Sample>& map, int first, int last)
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
            Sample* row = map.samples.data() + static_cast<size_t>(i) * size * 4;
            for_each_polar_point(s, size, i, rings, [&](int j, double x3, double y3, double z3) {
                map_point(v, sample, x3, y3, z3, row + static_cast<size_t>(j) * 4);
            });
        }
    }
}

template <class Sample>
void mark_pole_in(rgba_raster<Sample>& map, int first, int end)
{
    const int c = map.width / 2;
    const Sample full = map.depth == 16 ? 65535 : 255;
    for (const auto& d : pole_mark_offsets) {
        if (c + d[0] < first || c + d[0] >= end) continue;
        Sample* px =
            map.samples.data() + (static_cast<size_t>(c + d[0]) * map.width + c + d[1]) * 4;
        px[0] = 0;
        px[1] = full;
        px[2] = 0;
        px[3] = full;
    }
}

// Rows [first, end) are filled: the pole marked where it falls in them,
// and the rows finished in order from the top handed on.
template <class Sample>
void rows_done(const frame_map_params& v, rgba_raster<Sample>& map, row_frontier& frontier,
               int first, int end, const finished_rows& handed)
{
    if (first >= end) return;
    if (v.layout != map_layout::equatorial && v.pole_mark && map.width >= 3)
        mark_pole_in(map, first, end);
    rows_filled(
        frontier, first, end, [](int, const row_kept&) {}, handed);
}

template <class Sampler, class Sample>
void project(const frame_map_params& v, const Sampler& sample, rgba_raster<Sample>& map,
             int threads, const finished_rows& handed)
{
    const unsigned char none[3] = {0, 0, 0};
    row_frontier frontier(map.height, none);
    if (v.layout == map_layout::equatorial) {
        const equatorial_grid g =
            make_equatorial_grid(v.cm, v.b0, v.delta, v.gpp, map.width, map.height);
        parallel_rows(map.height, default_band_rows, threads, [&](int first, int last) {
            equatorial_rows(v, g, sample, map, first, last);
            rows_done(v, map, frontier, first, last, handed);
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
        // Bands of rings, each ring two rows of the map: rows c - last + 1
        // ... c - first above the pole, c + first ... c + last - 1 below.
        const int size = map.width, c = size / 2;
        parallel_rows(size / 2 + 1, default_band_rows / 2, threads, [&](int first, int last) {
            polar_rows(v, s, sample, map, first, last);
            rows_done(v, map, frontier, std::max(0, c - last + 1), c - first + 1, handed);
            rows_done(v, map, frontier, c + first + (first == 0 ? 1 : 0), std::min(size, c + last),
                      handed);
        });
    }
}

template <class Sample, class Source>
rgba_raster<Sample> projected(const frame_map_params& v, const Source& source, int depth, int width,
                              int height, int threads)
{
    rgba_raster<Sample> map;
    if (make_rgba_raster(width, height, depth, map)) project_frame(v, source, map, threads);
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
    return projected<uint16_t>(v, f, 16, width, height, threads);
}

rgba8_map project_frame8(const frame_map_params& v, const rgb_image& img, int width, int height,
                         int threads)
{
    return projected<uint8_t>(v, img, 8, width, height, threads);
}

void project_frame(const frame_map_params& v, const frame& f, rgba_map& map, int threads,
                   const finished_rows& handed)
{
    project(v, sampler16{f}, map, threads, handed);
}

void project_frame(const frame_map_params& v, const rgb_image& img, rgba8_map& map, int threads,
                   const finished_rows& handed)
{
    project(v, sampler8{img}, map, threads, handed);
}

void mark_pole_rows(rgba_map& map, int first, int end)
{
    mark_pole_in(map, first, end);
}

void mark_pole_rows(rgba8_map& map, int first, int end)
{
    mark_pole_in(map, first, end);
}
