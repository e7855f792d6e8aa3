#include "reference.h"

#include <cmath>

#include "angles.h"

bool reference_equatorial_point(const equatorial_map_params& v, int map_width, int map_height,
                                int i, int j, double& x5, double& y5, double& cl)
{
    const double cm = v.cm, b0 = v.b0, delta = v.delta, gpp = v.gpp, beta = v.beta;
    double lm = (map_width - j) * gpp;
    double dl = cm - lm;
    double dl1 = dl + 360;
    double dl2 = dl - 360;
    if (std::fabs(dl1) < std::fabs(dl)) dl = dl1;
    if (std::fabs(dl2) < std::fabs(dl)) dl = dl2;
    double dl3 = dl * deg_to_rad;
    double bm = -(i - map_height / 2) * gpp * deg_to_rad;
    double x3 = std::cos(bm) * std::sin(dl3);
    double y3 = std::cos(b0) * std::sin(bm) + std::sin(b0) * std::cos(bm) * std::cos(dl3);
    double z3 = std::cos(b0) * std::cos(bm) * std::cos(dl3) - std::sin(b0) * std::sin(bm);
    if (std::fabs(x3) < 0.9999 && std::fabs(y3) < 0.9999 && z3 >= 0 &&
        std::fabs(y3) <= std::sin(delta) - 0.0001 &&
        std::fabs(x3) / std::sqrt(1 - y3 * y3) <= std::sin(delta) - 0.0001) {
        cl = (1 + beta) / (1 + beta * std::sqrt(1 - x3 * x3 - y3 * y3));
        double x4 = v.ra * x3;
        double y4 = v.rp * y3;
        x5 = v.xq + x4 * std::cos(v.posangle) - y4 * std::sin(v.posangle);
        y5 = v.yq - x4 * std::sin(v.posangle) - y4 * std::cos(v.posangle);
        return true;
    }
    return false;
}

void reference_equatorial(const equatorial_map_params& v, const rgb_image& img, rgb_image& map,
                          unsigned char rgb[3])
{
    const int map_width = map.width;
    const int map_height = map.height;
    for (int i = 0; i < map_height; i++) {
        for (int j = 0; j < map_width; j++) {
            double x5, y5, cl;
            if (!reference_equatorial_point(v, map_width, map_height, i, j, x5, y5, cl)) continue;
            bilin_intp(img, x5, y5, rgb);
            for (int k = 0; k < 3; k++) {
                double hrgb = rgb[k] * cl;
                if (hrgb > 255) hrgb = 255;
                map[i][j][k] = static_cast<unsigned char>(static_cast<int>(hrgb));
            }
        }
    }
}

bool reference_polar_point(const polar_map_params& v, int size, int i, int j, double& x, double& y,
                           double& cl)
{
    const int c = size / 2;
    double row = i - c;
    double col = j - c;
    double colz = std::fabs(col) < 0.0001 ? 0.0001 : col;
    double az = std::atan2(row, colz) * rad_to_deg;
    if (v.nflag == -1) az = 360 - az;
    if (az < 0) az += 360;
    double dl = az - v.cm;
    double dl1 = dl - 360;
    double dl2 = dl + 360;
    if (std::fabs(dl) > std::fabs(dl1)) dl = dl1;
    if (std::fabs(dl) > std::fabs(dl2)) dl = dl2;
    double lm = -(dl * deg_to_rad);
    double radius = std::sqrt(col * col + row * row);
    double bm = (90 - radius * v.gpp) * deg_to_rad;
    if (v.nflag == -1) bm = -bm;
    double x3 = std::cos(bm) * std::sin(lm);
    double y3 = std::sin(bm) * std::cos(v.b0) + std::cos(bm) * std::sin(v.b0) * std::cos(lm);
    double z3 = std::cos(bm) * std::cos(v.b0) * std::cos(lm) - std::sin(bm) * std::sin(v.b0);
    if (!(std::fabs(x3) < 0.9999)) return false;
    if (!(std::fabs(y3) < 0.9999)) return false;
    if (!(z3 >= 0)) return false;
    if (!(std::asin(std::sqrt(x3 * x3 + y3 * y3)) < v.delta)) return false;
    cl = (v.beta + 1) / (v.beta * std::sqrt(1 - x3 * x3 - y3 * y3) + 1);
    double x4 = v.rp * x3;
    double y4 = v.rp * y3;
    x = v.xq + std::cos(v.posangle) * x4 - std::sin(v.posangle) * y4;
    y = v.yq - std::sin(v.posangle) * x4 - std::cos(v.posangle) * y4;
    return true;
}

void reference_polar(const polar_map_params& v, const rgb_image& img, rgb_image& map,
                     unsigned char rgb[3])
{
    const int size = map.width;
    const int c = size / 2;
    for (int i = 0; i < size; i++) {
        for (int j = 0; j < size; j++) {
            double x, y, cl;
            if (!reference_polar_point(v, size, i, j, x, y, cl)) continue;
            bilin_intp(img, x, y, rgb);
            for (int k = 0; k < 3; k++) {
                double hrgb = cl * rgb[k];
                if (hrgb > 255) hrgb = 255;
                map[i][j][k] = static_cast<unsigned char>(static_cast<int>(hrgb));
            }
        }
    }
    if (size >= 3) {
        const int cross[5][2] = {{c, c}, {c + 1, c}, {c - 1, c}, {c, c + 1}, {c, c - 1}};
        for (const auto& p : cross) {
            map[p[0]][p[1]][0] = 0;
            map[p[0]][p[1]][1] = 255;
            map[p[0]][p[1]][2] = 0;
        }
    }
}
