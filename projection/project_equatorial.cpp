#include "project_equatorial.h"

#include "equatorial_grid.h"
#include "kept_sample.h"
#include "orthographic.h"
#include "parallel_rows.h"

namespace
{

struct equatorial_fill {
    const equatorial_grid& g;
    const disk_placement& disk;
    double beta;
    const rgb_image& img;
    rgb_image& map;

    // Columns [0, end) of row i, starting with `kept` as the sample held.
    void row(int i, int end, unsigned char kept[3], row_kept& r) const
    {
        const equatorial_row er = grid_row(g, i);
        rgb_pixel* out = map[i];
        for (int j = 0; j < end; j++) {
            double x3, y3, z3;
            if (!grid_point(g, er, j, x3, y3, z3)) continue;
            note_pixel(r, j, map_sample(img, disk, beta, x3, y3, kept, out[j]));
        }
    }
};

}  // namespace

void project_equatorial(const equatorial_map_params& v, const rgb_image& img, rgb_image& map,
                        unsigned char rgb[3], int threads, const finished_rows& handed)
{
    const equatorial_grid g =
        make_equatorial_grid(v.cm, v.b0, v.delta, v.gpp, map.width, map.height);
    const disk_placement disk = {
        v.xq, v.yq, v.ra, v.rp, std::cos(v.posangle), std::sin(v.posangle)};
    const equatorial_fill fill = {g, disk, v.beta, img, map};

    // A row's pixels before its first sample stored again, from the sample
    // it starts with.
    auto finish = [&](int i, const row_kept& r) {
        if (r.borrowed_end == 0) return;
        unsigned char kept[3] = {r.start[0], r.start[1], r.start[2]};
        row_kept again;
        fill.row(i, r.borrowed_end, kept, again);
    };
    row_frontier rows(map.height, rgb);
    parallel_rows(map.height, default_band_rows, threads, [&](int first, int end) {
        for (int i = first; i < end; i++) {
            row_kept& r = rows.rows[static_cast<size_t>(i)];
            unsigned char kept[3] = {0, 0, 0};
            fill.row(i, map.width, kept, r);
            for (int k = 0; k < 3; k++) r.last[k] = kept[k];
        }
        rows_filled(rows, first, end, finish, handed);
    });
    for (int k = 0; k < 3; k++) rgb[k] = rows.held[k];
}
