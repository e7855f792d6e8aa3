#include "project_equatorial.h"

#include "equatorial_grid.h"
#include "orthographic.h"

void project_equatorial(const equatorial_view& v, const rgb_image& img, rgb_image& map,
                        unsigned char rgb[3])
{
    const equatorial_grid g =
        make_equatorial_grid(v.cm, v.b0, v.delta, v.gpp, map.width, map.height);
    const disk_placement disk = {
        v.xq, v.yq, v.ra, v.rp, std::cos(v.posangle), std::sin(v.posangle)};

    // The kept sample lives in a local copy while the map is filled, so
    // that stores into the map are not taken to change it.
    unsigned char kept[3] = {rgb[0], rgb[1], rgb[2]};
    for (int i = 0; i < map.height; i++) {
        const equatorial_row r = grid_row(g, i);
        rgb_pixel* out = map[i];
        for (int j = 0; j < map.width; j++) {
            double x3, y3, z3;
            if (!grid_point(g, r, j, x3, y3, z3)) continue;
            map_sample(img, disk, v.beta, x3, y3, kept, out[j]);
        }
    }
    for (int k = 0; k < 3; k++) rgb[k] = kept[k];
}
