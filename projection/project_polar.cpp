#include "project_polar.h"

#include <cmath>
#include <vector>

#include "orthographic.h"
#include "polar_grid.h"

namespace
{

void mark_pole(rgb_image& map, int c)
{
    const int cross[5][2] = {{c, c}, {c + 1, c}, {c - 1, c}, {c, c + 1}, {c, c - 1}};
    for (const auto& p : cross) {
        map[p[0]][p[1]][0] = 0;
        map[p[0]][p[1]][1] = 255;
        map[p[0]][p[1]][2] = 0;
    }
}

// One row of the map, left to right. False when no pixel of it was sampled.
bool map_row(const polar_setup& s, const rgb_image& img, rgb_image& map, int i,
             const std::vector<polar_ring>& rings, unsigned char rgb[3])
{
    rgb_pixel* out = map[i];
    return for_each_polar_point(s, map.width, i, rings, [&](int j, double x3, double y3, double) {
        map_sample(img, s.disk, s.v->beta, x3, y3, rgb, out[j]);
    });
}

// Whether every mapped pixel samples the image: a visible point lies within
// rp of the centre (sqrt(x3*x3 + y3*y3) <= 1 once asin passes), so a disk
// clear of the border by a pixel never leaves the sampler's range. Then no
// pixel takes a colour over from another one, and the rows may go in any order.
bool disk_inside_sampler(const polar_view& v, int width, int height)
{
    const double r = std::fabs(v.rp) + 1;
    return v.xq - r > 0 && v.xq + r < width - 1 && v.yq - r > 0 && v.yq + r < height - 1;
}

}  // namespace

void project_polar(const polar_view& v, const rgb_image& img, rgb_image& map, unsigned char rgb[3])
{
    const int size = map.width;
    const polar_setup s = make_polar_setup(v);
    const int c = size / 2;
    std::vector<polar_ring> rings(static_cast<size_t>(c) + 1);

    if (!disk_inside_sampler(v, img.width, img.height)) {
        // A sample off the image keeps the previous one: top to bottom.
        for (int i = 0; i < size; i++) {
            fill_rings(s, i - c, c, rings);
            map_row(s, img, map, i, rings, rgb);
        }
    } else {
        // Rows c - a and c + a are mirror images: one set of rings for both.
        // The colour left in rgb is that of the last pixel sampled in row
        // order, the last one of the lowest row with a mapped pixel.
        int last_row = -1;
        unsigned char last_rgb[3] = {rgb[0], rgb[1], rgb[2]};
        for (int a = 0; a <= c; a++) {
            fill_rings(s, -a, c, rings);
            const int rows[2] = {c - a, c + a};
            for (int k = 0; k < (a == 0 ? 1 : 2); k++) {
                const int i = rows[k];
                if (i >= size) continue;
                if (map_row(s, img, map, i, rings, rgb) && i > last_row) {
                    last_row = i;
                    for (int n = 0; n < 3; n++) last_rgb[n] = rgb[n];
                }
            }
        }
        for (int n = 0; n < 3; n++) rgb[n] = last_rgb[n];
    }
    if (size >= 3) mark_pole(map, c);
}
