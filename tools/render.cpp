// Rendering a scene: supersampled pixels over the disk's bounding box, sky
// everywhere else.
#include "render.h"

#include <algorithm>
#include <cmath>

namespace render
{
namespace
{

bool scene_is_usable(const disk_scene& s)
{
    const double values[] = {s.xc,     s.yc,     s.ra,   s.rp,        s.posangle_deg,
                             s.cm_deg, s.b0_deg, s.beta, s.phase_deg, s.sky};
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return s.width > 0 && s.height > 0 && s.ra > 0.0 && s.rp > 0.0 && s.supersample >= 1;
}

unsigned char to_byte(double v)
{
    const double r = std::floor(v + 0.5);
    return static_cast<unsigned char>(std::clamp(r, 0.0, 255.0));
}

// Brightness at one image position.
void sample(double x, double y, const disk_view& v, double sky, double out[3])
{
    view_point p;
    if (!view_from_image(x, y, v, p)) {
        out[0] = out[1] = out[2] = sky;
        return;
    }
    if (!is_lit(p, v)) {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    double planet[3];
    planet_from_view(p, v, planet);
    texture_rgb_planet(planet, out);
    const double limb = (1.0 + v.beta * p.z3) / (1.0 + v.beta);
    for (int c = 0; c < 3; ++c) out[c] *= limb;
}

void shade_pixel(int x, int y, const disk_view& v, const disk_scene& s, unsigned char* px)
{
    const int n = s.supersample;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int j = 0; j < n; ++j) {
        const double sy = y + (j + 0.5) / n - 0.5;
        for (int i = 0; i < n; ++i) {
            const double sx = x + (i + 0.5) / n - 0.5;
            double rgb[3];
            sample(sx, sy, v, s.sky, rgb);
            for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
        }
    }
    const double count = static_cast<double>(n) * n;
    for (int c = 0; c < 3; ++c) px[c] = to_byte(sum[c] / count);
}

// First and last pixel index in [0, size) that may touch [centre - half, centre + half].
bool pixel_span(double centre, double half, int size, int& first, int& last)
{
    const double lo = std::max(0.0, std::floor(centre - half) - 1.0);
    const double hi = std::min(size - 1.0, std::ceil(centre + half) + 1.0);
    if (lo > hi) return false;
    first = static_cast<int>(lo);
    last = static_cast<int>(hi);
    return true;
}

}  // namespace

std::vector<unsigned char> render_disk(const disk_scene& s)
{
    if (!scene_is_usable(s)) return {};
    const disk_view v = make_disk_view(s);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(s.width) * s.height * 3,
                                   to_byte(s.sky));

    // Half extents of the turned ellipse's bounding box.
    const double hx = std::hypot(s.ra * v.cos_pa, s.rp * v.sin_pa);
    const double hy = std::hypot(s.ra * v.sin_pa, s.rp * v.cos_pa);
    int x0, x1, y0, y1;
    if (!pixel_span(s.xc, hx, s.width, x0, x1) || !pixel_span(s.yc, hy, s.height, y0, y1))
        return rgb;

    for (int y = y0; y <= y1; ++y) {
        unsigned char* row = rgb.data() + static_cast<std::size_t>(y) * s.width * 3;
        for (int x = x0; x <= x1; ++x)
            shade_pixel(x, y, v, s, row + static_cast<std::size_t>(x) * 3);
    }
    return rgb;
}

}  // namespace render
