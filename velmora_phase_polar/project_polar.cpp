#include "project_polar.h"

#include <cmath>

#include "cli.h"

namespace {

// Longitude offset from the central meridian, radians, with the sign that
// puts longitudes just above CM left of the central meridian.
double longitude_offset(double lon, double cm)
{
    double dl = lon - cm;
    const double dl1 = dl - 360;
    const double dl2 = dl + 360;
    if (std::fabs(dl) > std::fabs(dl1)) dl = dl1;
    if (std::fabs(dl) > std::fabs(dl2)) dl = dl2;
    return -(dl * deg_to_rad);
}

void mark_pole(rgb_image map, int c)
{
    const int cross[5][2] = {{c, c}, {c + 1, c}, {c - 1, c}, {c, c + 1}, {c, c - 1}};
    for (const auto& p : cross) {
        map[p[0]][p[1]][0] = 0;
        map[p[0]][p[1]][1] = 255;
        map[p[0]][p[1]][2] = 0;
    }
}

}  // namespace

void project_polar(const polar_view& v, rgb_image img, int width, int height, rgb_image map,
                   int size, unsigned char rgb[3])
{
    const double sin_b0 = std::sin(v.b0);
    const double cos_b0 = std::cos(v.b0);
    const double cos_pa = std::cos(v.posangle);
    const double sin_pa = std::sin(v.posangle);
    const int c = size / 2;

    for (int i = 0; i < size; i++) {
        const double row = i - c;
        for (int j = 0; j < size; j++) {
            const double col = j - c;
            // On the centre column the direction is taken just right of it.
            const double col_az = std::fabs(col) < 0.0001 ? 0.0001 : col;
            double lon = std::atan2(row, col_az) * rad_to_deg;
            if (v.nflag == -1) lon = 360 - lon;
            if (lon < 0) lon += 360;
            const double lm = longitude_offset(lon, v.cm);

            const double radius = std::sqrt(col * col + row * row);
            double bm = (90 - radius * v.gpp) * deg_to_rad;
            if (v.nflag == -1) bm = -bm;

            const double sin_bm = std::sin(bm);
            const double cos_bm = std::cos(bm);
            const double x3 = cos_bm * std::sin(lm);
            const double y3 = sin_bm * cos_b0 + cos_bm * sin_b0 * std::cos(lm);
            const double z3 = cos_bm * cos_b0 * std::cos(lm) - sin_bm * sin_b0;
            if (!(std::fabs(x3) < 0.9999)) continue;
            if (!(std::fabs(y3) < 0.9999)) continue;
            if (!(z3 >= 0)) continue;
            if (!(std::asin(std::sqrt(x3 * x3 + y3 * y3)) < v.delta)) continue;

            const double cl = (v.beta + 1) / (v.beta * std::sqrt(1 - x3 * x3 - y3 * y3) + 1);
            const double x4 = v.rp * x3;
            const double y4 = v.rp * y3;
            const double x = v.xq + cos_pa * x4 - sin_pa * y4;
            const double y = v.yq - sin_pa * x4 - cos_pa * y4;
            bilin_intp(img, width, height, x, y, rgb);
            for (int k = 0; k < 3; k++) {
                double hrgb = cl * rgb[k];
                if (hrgb > 255) hrgb = 255;
                map[i][j][k] = static_cast<unsigned char>(static_cast<int>(hrgb));
            }
        }
    }
    if (size >= 3) mark_pole(map, c);
}
