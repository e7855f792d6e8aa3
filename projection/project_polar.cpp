#include "project_polar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kept_sample.h"
#include "orthographic.h"
#include "parallel_rows.h"
#include "polar_grid.h"

namespace
{

// The green cross on the pole, the part of it in row i.
void mark_pole(rgb_image& map, int c, int i)
{
    const int cross[5][2] = {{c, c}, {c + 1, c}, {c - 1, c}, {c, c + 1}, {c, c - 1}};
    for (const auto& p : cross) {
        if (p[0] != i) continue;
        map[p[0]][p[1]][0] = 0;
        map[p[0]][p[1]][1] = 255;
        map[p[0]][p[1]][2] = 0;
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
                   unsigned char rgb[3], int threads, const finished_rows& handed)
{
    const int size = map.width;
    const polar_setup s = make_polar_setup(v);
    const int c = size / 2;

    // A row's pixels before its first sample stored again, from the sample
    // it starts with; then the pole mark over what the projection stored.
    auto finish = [&](int i, const row_kept& r) {
        if (r.borrowed_end > 0) {
            std::vector<polar_ring> rings(static_cast<size_t>(c) + 1);
            fill_rings(s, -std::abs(i - c), c, rings);
            unsigned char kept[3] = {r.start[0], r.start[1], r.start[2]};
            row_kept again;
            map_row(s, img, map, i, r.borrowed_end, rings, kept, again);
        }
        if (size >= 3 && i >= c - 1 && i <= c + 1) mark_pole(map, c, i);
    };
    // Rows c - a and c + a are mirror images: one set of rings serves both.
    // The rings are handed out from the outermost (a = c) in: band t holds
    // the top rows t and the bottom rows 2c - t, so the top half is filled
    // in order from the top.
    row_frontier rows(size, rgb);
    parallel_rows(c + 1, default_band_rows / 2, threads, [&](int first, int end) {
        std::vector<polar_ring> rings(static_cast<size_t>(c) + 1);
        for (int t = first; t < end; t++) {
            const int a = c - t;
            fill_rings(s, -a, c, rings);
            const int pair[2] = {c - a, c + a};
            for (int k = 0; k < (a == 0 ? 1 : 2); k++) {
                const int i = pair[k];
                if (i >= size) continue;
                row_kept& r = rows.rows[static_cast<size_t>(i)];
                unsigned char kept[3] = {0, 0, 0};
                map_row(s, img, map, i, size, rings, kept, r);
                for (int n = 0; n < 3; n++) r.last[n] = kept[n];
            }
        }
        rows_filled(rows, first, end, finish, handed);
        rows_filled(rows, std::max(2 * c - end + 1, c + 1), std::min(2 * c - first + 1, size),
                    finish, handed);
    });
    for (int n = 0; n < 3; n++) rgb[n] = rows.held[n];
}
