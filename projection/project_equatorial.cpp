#include "project_equatorial.h"

#include <cmath>
#include <vector>

#include "angles.h"
#include "orthographic.h"

namespace
{

// Longitude difference CM - lm of smallest magnitude, in radians.
double longitude_difference(double cm, double lm)
{
    double dl = cm - lm;
    const double dl1 = dl + 360;
    const double dl2 = dl - 360;
    if (std::fabs(dl1) < std::fabs(dl)) dl = dl1;
    if (std::fabs(dl2) < std::fabs(dl)) dl = dl2;
    return dl * deg_to_rad;
}

}  // namespace

void project_equatorial(const equatorial_view& v, const rgb_image& img, rgb_image& map,
                        unsigned char rgb[3])
{
    const int map_width = map.width;
    const int map_height = map.height;
    const double sin_b0 = std::sin(v.b0);
    const double cos_b0 = std::cos(v.b0);
    // Both angular distances from the disk centre, east-west and
    // north-south, must stay within DELTA, less a small margin on the sine
    // so that a DELTA of 90 degrees still keeps clear of the limb.
    constexpr double range_margin = 0.0001;
    const double range = std::sin(v.delta) - range_margin;
    const disk_placement disk = {
        v.xq, v.yq, v.ra, v.rp, std::cos(v.posangle), std::sin(v.posangle)};

    // The longitude of a column is the same in every row.
    std::vector<double> sin_dl(map_width);
    std::vector<double> cos_dl(map_width);
    for (int j = 0; j < map_width; j++) {
        const double dl3 = longitude_difference(v.cm, (map_width - j) * v.gpp);
        sin_dl[j] = std::sin(dl3);
        cos_dl[j] = std::cos(dl3);
    }

    // The kept sample lives in a local copy while the map is filled, so
    // that stores into the map are not taken to change it.
    unsigned char kept[3] = {rgb[0], rgb[1], rgb[2]};
    for (int i = 0; i < map_height; i++) {
        const double bm = -(i - map_height / 2) * v.gpp * deg_to_rad;
        const double sin_bm = std::sin(bm);
        const double cos_bm = std::cos(bm);
        const double y_row = cos_b0 * sin_bm;
        const double y_col = sin_b0 * cos_bm;
        const double z_col = cos_b0 * cos_bm;
        const double z_row = sin_b0 * sin_bm;
        rgb_pixel* out = map[i];
        for (int j = 0; j < map_width; j++) {
            // The surface point seen from latitude -B0 above meridian CM:
            // x3 east, y3 north, z3 towards the observer.
            const double x3 = cos_bm * sin_dl[j];
            const double y3 = y_row + y_col * cos_dl[j];
            const double z3 = z_col * cos_dl[j] - z_row;
            if (!in_front_of_limb(x3, y3, z3)) continue;
            if (!(std::fabs(y3) <= range)) continue;
            if (!(std::fabs(x3) / std::sqrt(1 - y3 * y3) <= range)) continue;
            map_sample(img, disk, v.beta, x3, y3, kept, out[j]);
        }
    }
    for (int k = 0; k < 3; k++) rgb[k] = kept[k];
}
