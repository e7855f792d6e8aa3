// Rendering a scene: supersampled pixels over the disk's bounding box, sky everywhere else,
// then the seeing blur and the noise, then rounding to 8 or 16 bits.
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace render
{
namespace
{

bool scene_is_usable(const disk_scene& s)
{
    const double values[] = {s.xc,     s.yc,        s.ra,         s.rp,          s.posangle_deg,
                             s.cm_deg, s.b0_deg,    s.beta,       s.phase_deg,   s.sky,
                             s.sky_gx, s.sky_gy,    s.blur_sigma, s.noise_sigma, s.minnaert_k,
                             s.night,  s.fade_left, s.fade_right, s.fade_top,    s.fade_bottom};
    for (double v : values)
        if (!std::isfinite(v)) return false;
    for (const dark_disk& d : s.shadows)
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.r)) return false;
    for (const dark_marking& m : s.markings)
        if (!std::isfinite(m.lat_deg) || !std::isfinite(m.west_lon_deg) ||
            !std::isfinite(m.radius_deg) || !std::isfinite(m.depth))
            return false;
    return s.width > 0 && s.height > 0 && s.ra > 0.0 && s.rp > 0.0 && s.supersample >= 1 &&
           s.blur_sigma >= 0.0 && s.noise_sigma >= 0.0 && s.minnaert_k >= 0.0 &&
           s.fade_left >= 0.0 && s.fade_right >= 0.0 && s.fade_top >= 0.0 && s.fade_bottom >= 0.0;
}

unsigned char to_byte(double v)
{
    const double r = std::floor(v + 0.5);
    return static_cast<unsigned char>(std::clamp(r, 0.0, 255.0));
}

unsigned short to_word(double v)
{
    const double r = std::floor(v * 257.0 + 0.5);
    return static_cast<unsigned short>(std::clamp(r, 0.0, 65535.0));
}

// The markings' centres as planet-fixed unit vectors and their radii as cosines.
struct marking_frame {
    double centre[3];
    double cos_outer, cos_inner, depth;
};

std::vector<marking_frame> make_marking_frames(const disk_scene& s)
{
    std::vector<marking_frame> out;
    for (const dark_marking& m : s.markings) {
        const double lat = m.lat_deg * deg, lon = m.west_lon_deg * deg;
        marking_frame f{};
        f.centre[0] = std::cos(lat) * std::cos(lon);
        f.centre[1] = std::cos(lat) * std::sin(lon);
        f.centre[2] = std::sin(lat);
        f.cos_outer = std::cos(m.radius_deg * deg);
        f.cos_inner = std::cos(0.8 * m.radius_deg * deg);
        f.depth = m.depth;
        out.push_back(f);
    }
    return out;
}

// How much of the brightness the markings leave at a planet-fixed point.
double marking_factor(const double p[3], const std::vector<marking_frame>& marks)
{
    double f = 1.0;
    for (const marking_frame& m : marks) {
        const double c = p[0] * m.centre[0] + p[1] * m.centre[1] + p[2] * m.centre[2];
        if (c <= m.cos_outer) continue;
        const double t = c >= m.cos_inner ? 1.0 : (c - m.cos_outer) / (m.cos_inner - m.cos_outer);
        f *= 1.0 - m.depth * t;
    }
    return f;
}

struct scene_view {
    scene_trig v;
    const disk_scene& s;
    std::vector<marking_frame> marks;
};

double sky_level(const disk_scene& s, double x, double y)
{
    if (s.sky_gx == 0.0 && s.sky_gy == 0.0) return s.sky;
    return s.sky + s.sky_gx * (x - (s.width - 1) / 2.0) + s.sky_gy * (y - (s.height - 1) / 2.0);
}

bool in_shadow(const disk_scene& s, double x, double y)
{
    for (const dark_disk& d : s.shadows) {
        const double dx = x - d.x, dy = y - d.y;
        if (dx * dx + dy * dy < d.r * d.r) return true;
    }
    return false;
}

// Brightness at one image position.
void sample(double x, double y, const scene_view& sv, double out[3])
{
    const scene_trig& v = sv.v;
    view_point p;
    if (!view_from_image(x, y, v, p)) {
        out[0] = out[1] = out[2] = sky_level(sv.s, x, y);
        return;
    }
    if (in_shadow(sv.s, x, y)) {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    if (!is_lit(p, v)) {
        out[0] = out[1] = out[2] = sv.s.night;
        return;
    }
    double planet[3];
    planet_from_view(p, v, planet);
    texture_rgb_planet(planet, out);
    double limb = (1.0 + v.beta * p.z3) / (1.0 + v.beta);
    if (v.minnaert_k > 0.0) {
        // mu^(k-1) grows without bound at the limb for k < 1: the sample's mu is kept above
        // the millionth that no pixel of a real frame resolves.
        const double mu0 = p.x3 * v.sun_x + p.y3 * v.sun_y + p.z3 * v.sun_z;
        const double mu = std::max(p.z3, 1e-6);
        limb = std::pow(mu0, v.minnaert_k) * std::pow(mu, v.minnaert_k - 1.0);
    }
    if (!sv.marks.empty()) limb *= marking_factor(planet, sv.marks);
    for (int c = 0; c < 3; ++c) out[c] *= limb;
}

void shade_pixel(int x, int y, const scene_view& sv, double* px)
{
    const int n = sv.s.supersample;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int j = 0; j < n; ++j) {
        const double sy = y + (j + 0.5) / n - 0.5;
        for (int i = 0; i < n; ++i) {
            const double sx = x + (i + 0.5) / n - 0.5;
            double rgb[3];
            sample(sx, sy, sv, rgb);
            for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
        }
    }
    const double count = static_cast<double>(n) * n;
    for (int c = 0; c < 3; ++c) px[c] = sum[c] / count;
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

struct box {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

// One pass of the Gaussian along rows (dx 1) or columns over the box, edges clamped.
void blur_pass(std::vector<double>& img, int w, int h, const box& b, const std::vector<double>& k,
               bool along_rows)
{
    const int half = static_cast<int>(k.size() / 2);
    const int len = along_rows ? w : h;
    std::vector<double> line(static_cast<std::size_t>(len) * 3);
    const int outer0 = along_rows ? b.y0 : b.x0, outer1 = along_rows ? b.y1 : b.x1;
    const int inner0 = along_rows ? b.x0 : b.y0, inner1 = along_rows ? b.x1 : b.y1;
    for (int o = outer0; o <= outer1; ++o) {
        auto at = [&](int i) -> double* {
            const std::size_t x = along_rows ? i : o, y = along_rows ? o : i;
            return img.data() + (y * w + x) * 3;
        };
        for (int i = 0; i < len; ++i)
            for (int c = 0; c < 3; ++c) line[static_cast<std::size_t>(i) * 3 + c] = at(i)[c];
        for (int i = inner0; i <= inner1; ++i) {
            double sum[3] = {0.0, 0.0, 0.0};
            for (int j = -half; j <= half; ++j) {
                const int q = std::clamp(i + j, 0, len - 1);
                for (int c = 0; c < 3; ++c)
                    sum[c] += k[j + half] * line[static_cast<std::size_t>(q) * 3 + c];
            }
            for (int c = 0; c < 3; ++c) at(i)[c] = sum[c];
        }
    }
}

void blur(std::vector<double>& img, int w, int h, box b, double sigma)
{
    const int half = static_cast<int>(std::ceil(4.0 * sigma));
    std::vector<double> k(2 * half + 1);
    double norm = 0.0;
    for (int j = -half; j <= half; ++j)
        norm += k[j + half] = std::exp(-0.5 * j * j / (sigma * sigma));
    for (double& v : k) v /= norm;
    b.x0 = std::max(0, b.x0 - half);
    b.y0 = std::max(0, b.y0 - half);
    b.x1 = std::min(w - 1, b.x1 + half);
    b.y1 = std::min(h - 1, b.y1 + half);
    blur_pass(img, w, h, b, k, true);
    blur_pass(img, w, h, b, k, false);
}

// splitmix64: the noise of sample i depends on the seed and i only.
uint64_t mix(uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double gaussian_noise(uint64_t seed, uint64_t i)
{
    const uint64_t a = mix(seed * 0x100000001B3ull + 2 * i),
                   b = mix(seed * 0x100000001B3ull + 2 * i + 1);
    const double u = ((a >> 11) + 0.5) * (1.0 / 9007199254740992.0);
    const double v = (b >> 11) * (1.0 / 9007199254740992.0);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * pi * v);
}

// How much of the light a stack of drifting frames keeps at x (or y): a linear ramp from 0 at
// the edge to 1 at `near` px from the edge at 0 and `far` px from the one at size - 1.
double coverage(double x, int size, double near, double far)
{
    double c = 1.0;
    if (near > 0.0) c = std::min(c, (x + 0.5) / near);
    if (far > 0.0) c = std::min(c, (size - 0.5 - x) / far);
    return std::clamp(c, 0.0, 1.0);
}

void fade_edges(std::vector<double>& img, const disk_scene& s)
{
    if (s.fade_left == 0.0 && s.fade_right == 0.0 && s.fade_top == 0.0 && s.fade_bottom == 0.0)
        return;
    for (int y = 0; y < s.height; ++y) {
        const double cy = coverage(y, s.height, s.fade_top, s.fade_bottom);
        for (int x = 0; x < s.width; ++x) {
            const double c = cy * coverage(x, s.width, s.fade_left, s.fade_right);
            double* px = img.data() + (static_cast<std::size_t>(y) * s.width + x) * 3;
            for (int k = 0; k < 3; ++k) px[k] *= c;
        }
    }
}

// The scene before rounding: 0...255 per sample.
std::vector<double> render_linear(const disk_scene& s)
{
    const scene_view sv{make_scene_trig(s), s, make_marking_frames(s)};
    const scene_trig& v = sv.v;
    std::vector<double> img(static_cast<std::size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            double* px = img.data() + (static_cast<std::size_t>(y) * s.width + x) * 3;
            px[0] = px[1] = px[2] = sky_level(s, x, y);
        }

    // Half extents of the turned ellipse's bounding box.
    const double hx = std::hypot(s.ra * v.cos_pa, s.rp * v.sin_pa);
    const double hy = std::hypot(s.ra * v.sin_pa, s.rp * v.cos_pa);
    box b;
    if (pixel_span(s.xc, hx, s.width, b.x0, b.x1) && pixel_span(s.yc, hy, s.height, b.y0, b.y1)) {
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                shade_pixel(x, y, sv, img.data() + (static_cast<std::size_t>(y) * s.width + x) * 3);
        if (s.blur_sigma > 0.0) blur(img, s.width, s.height, b, s.blur_sigma);
    }
    fade_edges(img, s);
    if (s.noise_sigma > 0.0)
        for (std::size_t i = 0; i < img.size(); ++i)
            img[i] += s.noise_sigma * gaussian_noise(s.noise_seed, i);
    return img;
}

}  // namespace

std::vector<unsigned char> render_disk(const disk_scene& s)
{
    if (!scene_is_usable(s)) return {};
    const std::vector<double> img = render_linear(s);
    std::vector<unsigned char> out(img.size());
    for (std::size_t i = 0; i < img.size(); ++i) out[i] = to_byte(img[i]);
    return out;
}

std::vector<unsigned short> render_disk16(const disk_scene& s)
{
    if (!scene_is_usable(s)) return {};
    const std::vector<double> img = render_linear(s);
    std::vector<unsigned short> out(img.size());
    for (std::size_t i = 0; i < img.size(); ++i) out[i] = to_word(img[i]);
    return out;
}

}  // namespace render
