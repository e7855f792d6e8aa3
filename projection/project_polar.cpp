#include "project_polar.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "kept_sample.h"
#include "orthographic.h"
#include "parallel_rows.h"
#include "polar_grid.h"

namespace
{

void mark_pole(rgb_image& map, int c)
{
    for (const auto& d : pole_mark_offsets) {
        map[c + d[0]][c + d[1]][0] = 0;
        map[c + d[0]][c + d[1]][1] = 255;
        map[c + d[0]][c + d[1]][2] = 0;
    }
}

// Columns [0, end) of row i, with the rings of that row, starting with
// `kept` as the sample held.
void map_row(const polar_setup& s, const rgb_image& img, rgb_image& map, int i, int end,
             const std::vector<polar_ring>& rings, unsigned char kept[3], row_kept& r)
{
    rgb_pixel* out = map[i];
    for_each_polar_point(
        s, map.width, i, rings,
        [&](int j, double x3, double y3, double) {
            note_pixel(r, j, map_sample(img, s.disk, s.v->beta, x3, y3, kept, out[j]));
        },
        end);
}

}  // namespace

void project_polar(const polar_map_params& v, const rgb_image& img, rgb_image& map,
                   unsigned char rgb[3], int threads)
{
    const int size = map.width;
    const polar_setup s = make_polar_setup(v);
    const int c = size / 2;

    // Rows c - a and c + a are mirror images: one set of rings (a band of
    // ring distances a) serves both.
    std::vector<row_kept> rows(static_cast<size_t>(size));
    parallel_rows(c + 1, default_band_rows / 2, threads, [&](int first, int end) {
        std::vector<polar_ring> rings(static_cast<size_t>(c) + 1);
        for (int a = first; a < end; a++) {
            fill_rings(s, -a, c, rings);
            const int pair[2] = {c - a, c + a};
            for (int k = 0; k < (a == 0 ? 1 : 2); k++) {
                const int i = pair[k];
                if (i >= size) continue;
                row_kept& r = rows[static_cast<size_t>(i)];
                unsigned char kept[3] = {0, 0, 0};
                map_row(s, img, map, i, size, rings, kept, r);
                for (int n = 0; n < 3; n++) r.last[n] = kept[n];
            }
        }
    });
    carry_kept_samples(rows, rgb);
    parallel_rows(size, default_band_rows, threads, [&](int first, int end) {
        std::vector<polar_ring> rings;
        for (int i = first; i < end; i++) {
            const row_kept& r = rows[static_cast<size_t>(i)];
            if (r.borrowed_end == 0) continue;
            rings.resize(static_cast<size_t>(c) + 1);
            fill_rings(s, -std::abs(i - c), c, rings);
            unsigned char kept[3] = {r.start[0], r.start[1], r.start[2]};
            row_kept again;
            map_row(s, img, map, i, r.borrowed_end, rings, kept, again);
        }
    });
    if (size >= 3) mark_pole(map, c);
}
