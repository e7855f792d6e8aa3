// Rendering: rays per pixel over the rows in parallel bands, the separable Gaussian blur,
// the exposure and the noise. Every pixel depends on the scene alone, never on the bands, so
// any thread count gives the same frame.
#include "spheroid_render.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "spheroid_parallel.h"
#include "spheroid_rings.h"

namespace spheroid
{
namespace
{

constexpr long long max_frame_pixels = 1ll << 27;

double sky_at(const scene& s, double x, double y)
{
    return s.sky + s.sky_gx * (x - (s.geo.width - 1) / 2.0) +
           s.sky_gy * (y - (s.geo.height - 1) / 2.0);
}

// The globe's light at a surface point seen from the Earth.
void globe_light(const scene& s, const point_truth& t, double rgb[3])
{
    double refl[3];
    texture_rgb(s.tex, t.s.lon_deg, t.s.lat_graphic_deg, t.s.lat_centric_deg, refl);
    if (t.night) {
        for (int c = 0; c < 3; ++c) rgb[c] = s.night * s.phot.albedo * refl[c];
        return;
    }
    const double shadow = t.in_ring_shadow ? 1.0 - t.shadow_opacity : 1.0;
    for (int c = 0; c < 3; ++c)
        rgb[c] = s.phot.albedo * refl[c] * law_factor(s.phot, c, t.s.mu, t.s.mu0) * shadow;
}

// Bounding box of what may differ from the sky: the globe, and the rings when drawn.
struct box {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

box content_box(const geometry& g)
{
    const view& v = g.v;
    const double reach = v.ra * (v.rings ? g.ring_out : 1.0) + 2.0;
    double xs[2] = {v.x - reach, v.x + reach}, ys[2] = {v.y - reach, v.y + reach};
    double xf0 = 0, yf0 = 0, xf1 = 0, yf1 = 0;
    file_from_sky(g, xs[0], ys[0], xf0, yf0);
    file_from_sky(g, xs[1], ys[1], xf1, yf1);
    box b;
    b.x0 = static_cast<int>(std::clamp(std::floor(std::min(xf0, xf1)), 0.0, v.width - 1.0));
    b.x1 = static_cast<int>(std::clamp(std::ceil(std::max(xf0, xf1)), -1.0, v.width - 1.0));
    b.y0 = static_cast<int>(std::clamp(std::floor(std::min(yf0, yf1)), 0.0, v.height - 1.0));
    b.y1 = static_cast<int>(std::clamp(std::ceil(std::max(yf0, yf1)), -1.0, v.height - 1.0));
    return b;
}

void shade_rows(const scene& s, const geometry& g, const box& b, int y_first, int y_end, frame& f)
{
    const int n = s.supersample;
    const double inv = 1.0 / (static_cast<double>(n) * n);
    for (int y = y_first; y < y_end; ++y)
        for (int x = 0; x < f.width; ++x) {
            double* px = &f.rgb[(static_cast<std::size_t>(y) * f.width + x) * 3];
            std::uint8_t& touched = f.touches[static_cast<std::size_t>(y) * f.width + x];
            if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) {
                px[0] = px[1] = px[2] = sky_at(s, x, y);
                touched = touch_bit(holds::sky);
                continue;
            }
            double sum[3] = {0.0, 0.0, 0.0};
            std::uint8_t bits = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    double rgb[3];
                    std::uint8_t t = 0;
                    ray_brightness(s, g, x + (i + 0.5) / n - 0.5, y + (j + 0.5) / n - 0.5, rgb, t);
                    bits |= t;
                    for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
                }
            for (int c = 0; c < 3; ++c) px[c] = sum[c] * inv;
            touched = bits;
        }
}

std::vector<double> gaussian_kernel(double sigma)
{
    const int half = static_cast<int>(std::ceil(4.0 * sigma));
    std::vector<double> k(2 * half + 1);
    double norm = 0.0;
    for (int j = -half; j <= half; ++j)
        norm += k[j + half] = std::exp(-0.5 * j * j / (sigma * sigma));
    for (double& v : k) v /= norm;
    return k;
}

// Along the rows, then along the columns, in place; beyond the frame's edge the edge pixel
// repeats. The column pass works on strips of columns, so that it needs a strip's worth of
// memory a thread, not a second frame.
constexpr int blur_strip = 32;

void blur(frame& f, double sigma, int threads)
{
    const std::vector<double> k = gaussian_kernel(sigma);
    const int half = static_cast<int>(k.size() / 2);
    const int w = f.width, h = f.height;
    const std::size_t stride = static_cast<std::size_t>(w) * 3;
    in_bands(h, threads, [&](int y0, int y1) {
        std::vector<double> line(stride);
        for (int y = y0; y < y1; ++y) {
            double* row = &f.rgb[y * stride];
            std::copy(row, row + stride, line.begin());
            for (int x = 0; x < w; ++x) {
                double s[3] = {0.0, 0.0, 0.0};
                for (int j = -half; j <= half; ++j) {
                    const double* p = &line[std::clamp(x + j, 0, w - 1) * 3];
                    for (int c = 0; c < 3; ++c) s[c] += k[j + half] * p[c];
                }
                for (int c = 0; c < 3; ++c) row[x * 3 + c] = s[c];
            }
        }
    });
    const int strips = (w + blur_strip - 1) / blur_strip;
    in_bands(strips, std::min(threads, strips), [&](int s0, int s1) {
        std::vector<double> strip(static_cast<std::size_t>(h) * blur_strip * 3);
        for (int sidx = s0; sidx < s1; ++sidx) {
            const int x0 = sidx * blur_strip, x1 = std::min(w, x0 + blur_strip);
            const std::size_t n = static_cast<std::size_t>(x1 - x0) * 3;
            for (int y = 0; y < h; ++y) std::copy_n(&f.rgb[y * stride + x0 * 3], n, &strip[y * n]);
            for (int y = 0; y < h; ++y) {
                double* out = &f.rgb[y * stride + x0 * 3];
                std::fill(out, out + n, 0.0);
                for (int j = -half; j <= half; ++j) {
                    const double* in = &strip[std::clamp(y + j, 0, h - 1) * n];
                    const double kj = k[j + half];
                    for (std::size_t i = 0; i < n; ++i) out[i] += kj * in[i];
                }
            }
        }
    });
}

// splitmix64: the noise of sample i depends on the seed and i only.
std::uint64_t mix64(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double gaussian(std::uint64_t seed, std::uint64_t i)
{
    const std::uint64_t a = mix64(seed * 0x100000001B3ull + 2 * i);
    const std::uint64_t b = mix64(seed * 0x100000001B3ull + 2 * i + 1);
    const double u = ((a >> 11) + 0.5) * (1.0 / 9007199254740992.0);
    const double v = (b >> 11) * (1.0 / 9007199254740992.0);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * pi * v);
}

template <typename T>
std::vector<T> quantise(const frame& f, int grey, double top)
{
    const std::size_t pixels = static_cast<std::size_t>(f.width) * f.height;
    const int channels = grey < 0 ? 3 : 1;
    std::vector<T> out(pixels * channels);
    const auto q = [top](double v) {
        return static_cast<T>(std::clamp(std::floor(v * top + 0.5), 0.0, top));
    };
    for (std::size_t i = 0; i < pixels; ++i) {
        const double* p = &f.rgb[i * 3];
        if (grey < 0) {
            for (int c = 0; c < 3; ++c) out[i * 3 + c] = q(p[c]);
        } else if (grey < 3) {
            out[i] = q(p[grey]);
        } else {
            out[i] = q(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]);
        }
    }
    return out;
}

}  // namespace

double law_factor(const photometry& p, int channel, double mu, double mu0)
{
    if (!(mu0 > 0.0) || !(mu > 0.0)) return 0.0;
    switch (p.kind) {
        case law::none:
            return 1.0;
        case law::linear:
            return (1.0 + p.beta * mu) / (1.0 + p.beta);
        case law::minnaert: {
            const double k = p.k[channel];
            return std::pow(mu0, k) * std::pow(mu, k - 1.0);
        }
    }
    return 0.0;
}

std::string scene_problem(const scene& s)
{
    std::string why = view_problem(s.geo);
    if (!why.empty()) return why;
    if (static_cast<long long>(s.geo.width) * s.geo.height > max_frame_pixels)
        return "the frame is larger than 2^27 pixels";
    const double values[] = {s.phot.k[0],   s.phot.k[1],       s.phot.k[2],  s.phot.beta,
                             s.phot.albedo, s.ring_brightness, s.sky,        s.sky_gx,
                             s.sky_gy,      s.night,           s.blur_sigma, s.gain,
                             s.noise_sigma, s.border_fade};
    for (double v : values)
        if (!std::isfinite(v)) return "a value of the scene is not a finite number";
    if (s.supersample < 1 || s.supersample > 16) return "supersampling must lie within 1...16";
    if (s.blur_sigma < 0.0 || s.noise_sigma < 0.0 || s.gain < 0.0 || s.border_fade < 0.0)
        return "blur, noise, gain and border fade must not be negative";
    if (s.blur_sigma > 100.0) return "the blur must not exceed 100 px";
    for (double k : s.phot.k)
        if (s.phot.kind == law::minnaert && !(k > 0.0)) return "Minnaert's k must be positive";
    if (s.tex.kind == texture_kind::image &&
        (!s.tex.image || s.tex.image->width < 1 || s.tex.image->height < 1 ||
         s.tex.image->rgb.size() !=
             static_cast<std::size_t>(s.tex.image->width) * s.tex.image->height * 3))
        return "the texture image is missing or malformed";
    if (s.tex.kind == texture_kind::lines && !(s.tex.line_sigma_deg > 0.0))
        return "the lines' width must be positive";
    for (const spot& p : s.tex.spots)
        if (!(p.sigma_deg > 0.0) || !std::isfinite(p.level) || !std::isfinite(p.lat_deg) ||
            !std::isfinite(p.lon_deg))
            return "a spot's values are out of range";
    return {};
}

void ray_brightness(const scene& s, const geometry& g, double x, double y, double rgb[3],
                    std::uint8_t& touched)
{
    const point_truth t = truth_at(g, x, y);
    touched = touch_bit(t.what);
    if (t.night && t.on_globe) touched |= touches_night;
    if (t.ring_in_globe_shadow) touched |= touches_ring_in_globe_shadow;
    double behind[3];
    if (t.on_globe) {
        globe_light(s, t, behind);
        if (!t.on_ring) {
            for (int c = 0; c < 3; ++c) rgb[c] = behind[c];
            return;
        }
    } else {
        behind[0] = behind[1] = behind[2] = sky_at(s, x, y);
        if (!t.on_ring) {
            for (int c = 0; c < 3; ++c) rgb[c] = behind[c];
            return;
        }
    }
    double ring[3] = {0.0, 0.0, 0.0};
    if (!t.ring_in_globe_shadow) ring_light(t.ring_km, g.toward[2], g.sun[2], ring);
    for (int c = 0; c < 3; ++c)
        rgb[c] = s.ring_brightness * ring[c] + (1.0 - t.ring_opacity) * behind[c];
}

frame render_frame(const scene& s)
{
    frame f;
    if (!scene_problem(s).empty()) return f;
    const geometry g = make_geometry(s.geo);
    const std::size_t pixels = static_cast<std::size_t>(s.geo.width) * s.geo.height;
    try {
        f.rgb.resize(pixels * 3);
        f.touches.resize(pixels);
    } catch (const std::bad_alloc&) {
        return frame{};
    }
    f.width = s.geo.width;
    f.height = s.geo.height;
    const int threads = thread_count(s.threads, f.height);
    const box b = content_box(g);
    in_bands(f.height, threads, [&](int y0, int y1) { shade_rows(s, g, b, y0, y1, f); });
    if (s.blur_sigma > 0.0) {
        try {
            blur(f, s.blur_sigma, threads);
        } catch (const std::bad_alloc&) {
            return frame{};
        }
    }
    if (s.gain != 1.0 || s.noise_sigma > 0.0 || s.border_fade > 0.0)
        in_bands(f.height, threads, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < f.width; ++x) {
                    double g = s.gain;
                    if (s.border_fade > 0.0) {
                        const double d = std::min(std::min(x + 0.5, f.width - 0.5 - x),
                                                  std::min(y + 0.5, f.height - 0.5 - y));
                        g *= std::min(1.0, d / s.border_fade);
                    }
                    const std::size_t i = (static_cast<std::size_t>(y) * f.width + x) * 3;
                    for (std::size_t c = i; c < i + 3; ++c) {
                        f.rgb[c] *= g;
                        if (s.noise_sigma > 0.0)
                            f.rgb[c] += s.noise_sigma * gaussian(s.noise_seed, c);
                    }
                }
        });
    return f;
}

std::vector<std::uint8_t> quantise8(const frame& f, int grey)
{
    return quantise<std::uint8_t>(f, grey, 255.0);
}

std::vector<std::uint16_t> quantise16(const frame& f, int grey)
{
    return quantise<std::uint16_t>(f, grey, 65535.0);
}

std::vector<std::uint8_t> near_touches(const frame& f, std::uint8_t bits, int radius)
{
    const int w = f.width, h = f.height;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h, 0), out(rows.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!(f.touched(x, y) & bits)) continue;
            for (int d = std::max(0, x - radius); d <= std::min(w - 1, x + radius); ++d)
                rows[static_cast<std::size_t>(y) * w + d] = 1;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!rows[static_cast<std::size_t>(y) * w + x]) continue;
            for (int d = std::max(0, y - radius); d <= std::min(h - 1, y + radius); ++d)
                out[static_cast<std::size_t>(d) * w + x] = 1;
        }
    return out;
}

}  // namespace spheroid
