// Sky level and gradient from the border strip of a frame.
#include "sky_estimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "frame_luminance.h"
#include "kth_smallest.h"
#include "linear_solve.h"

namespace
{

struct sky_sample {
    double x, y, v;
};

// Pixels of the strip along the edges, thinned so that big frames stay cheap.
std::vector<sky_sample> border_samples(const frame& f)
{
    const int w = f.width, h = f.height;
    const int strip = std::max(2, std::min(w, h) / 40);
    const long long perimeter = 2LL * (w + h);
    const int step = static_cast<int>(std::max(1LL, perimeter * strip / 60000));
    std::vector<sky_sample> out;
    auto take = [&](int x, int y) {
        out.push_back({static_cast<double>(x), static_cast<double>(y), luminance_at(f, x, y)});
    };
    for (int y = 0; y < h; ++y) {
        if (y < strip || y >= h - strip) {
            for (int x = 0; x < w; x += step) take(x, y);
        } else if (y % step == 0) {
            for (int x = 0; x < strip && x < w; ++x) take(x, y);
            for (int x = std::max(strip, w - strip); x < w; ++x) take(x, y);
        }
    }
    return out;
}

// The q-quantile of v, whose order it changes.
double quantile(std::vector<double>& v, double q)
{
    if (v.empty()) return 0;
    const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1)));
    return kth_smallest(v, k);
}

// Least squares plane through the samples marked in use; false when degenerate.
bool fit_plane(const std::vector<sky_sample>& s, const std::vector<char>& use, sky_model& m)
{
    double n = 0, sx = 0, sy = 0, sv = 0, sxx = 0, syy = 0, sxy = 0, sxv = 0, syv = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!use[i]) continue;
        const double x = s[i].x - m.x0, y = s[i].y - m.y0, v = s[i].v;
        n += 1;
        sx += x;
        sy += y;
        sv += v;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        sxv += x * v;
        syv += y * v;
    }
    if (n < 3) return false;
    // Normal equations of v = a + b x + c y; samples on one line leave the gradient across it
    // undetermined, and the level is their mean.
    const double a11 = n, a12 = sx, a13 = sy, a22 = sxx, a23 = sxy, a33 = syy;
    const double det = a11 * (a22 * a33 - a23 * a23) - a12 * (a12 * a33 - a23 * a13) +
                       a13 * (a12 * a23 - a22 * a13);
    std::array<double, 3> abc{};
    if (!(std::fabs(det) > 1e-12 * n * n * n) ||
        !solve_linear<3>({{{a11, a12, a13}, {a12, a22, a23}, {a13, a23, a33}}}, {sv, sxv, syv}, 3,
                         abc)) {
        m.level = sv / n;
        m.gx = m.gy = 0;
        return true;
    }
    m.level = abc[0];
    m.gx = abc[1];
    m.gy = abc[2];
    return true;
}

}  // namespace

sky_model estimate_sky(const frame& f)
{
    sky_model m;
    m.x0 = (f.width - 1) / 2.0;
    m.y0 = (f.height - 1) / 2.0;
    const std::vector<sky_sample> s = border_samples(f);
    std::vector<double> v(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) v[i] = s[i].v;

    // Start from the darker part: at least a fifth of the border is sky even when the planet
    // fills the frame; the spread below that level gives the noise.
    const double p05 = quantile(v, 0.05), p20 = quantile(v, 0.20);
    const double floor_noise = 0.3 * 257;  // below a third of an 8-bit step the plane is exact
    double sigma = std::max(floor_noise, (p20 - p05) / 0.80);
    m.level = p20;
    std::vector<char> use(s.size()), last;
    for (int round = 0; round < 6; ++round) {
        for (std::size_t i = 0; i < s.size(); ++i)
            use[i] = std::fabs(s[i].v - sky_at(m, s[i].x, s[i].y)) <= 3.0 * sigma;
        // The same samples give the same plane and noise again: the rounds left change nothing.
        if (use == last) break;
        if (!fit_plane(s, use, m)) break;
        last = use;
        std::vector<double> dev;
        dev.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
            if (use[i]) dev.push_back(std::fabs(s[i].v - sky_at(m, s[i].x, s[i].y)));
        sigma = std::max(floor_noise, 1.4826 * quantile(dev, 0.5));
    }
    m.noise = sigma;
    return m;
}

namespace
{

// The plane fitted to the samples from m on, clipping at 3 sigma; the noise from the spread.
void clipped_plane(const std::vector<sky_sample>& s, const std::vector<char>& allowed, sky_model& m,
                   double sigma)
{
    const double floor_noise = 0.3 * 257;
    std::vector<char> use(s.size()), last;
    for (int round = 0; round < 4; ++round) {
        for (std::size_t i = 0; i < s.size(); ++i)
            use[i] = allowed[i] && std::fabs(s[i].v - sky_at(m, s[i].x, s[i].y)) <= 3.0 * sigma;
        // The same samples give the same plane and noise again: the rounds left change nothing.
        if (use == last) break;
        if (!fit_plane(s, use, m)) break;
        last = use;
        std::vector<double> dev;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (use[i]) dev.push_back(std::fabs(s[i].v - sky_at(m, s[i].x, s[i].y)));
        sigma = std::max(floor_noise, 1.4826 * quantile(dev, 0.5));
    }
    m.noise = sigma;
}

// How far from one edge the samples lie below the plane: the run of 2 px bins from the edge
// whose median residual is below the plane by more than its noise allows, a fifth of the sky's
// level and a count and a half.
double faded_width(const std::vector<sky_sample>& s, const std::vector<char>& use,
                   const sky_model& m, int edge, int width, int height)
{
    constexpr double bin = 2;
    const double reach = std::min(80.0, 0.25 * std::min(width, height));
    const int bins = static_cast<int>(reach / bin);
    std::vector<std::vector<double>> res(bins);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!use[i]) continue;
        const double d = edge == 0   ? s[i].x
                         : edge == 1 ? width - 1 - s[i].x
                         : edge == 2 ? s[i].y
                                     : height - 1 - s[i].y;
        const int b = static_cast<int>(d / bin);
        if (b < bins) res[b].push_back(s[i].v - sky_at(m, s[i].x, s[i].y));
    }
    double faded = 0;
    for (int b = 0; b < bins; ++b) {
        if (res[b].size() < 8) break;
        const double median = quantile(res[b], 0.5);
        const double limit =
            std::max({3.0 * 1.25 * m.noise / std::sqrt(res[b].size()),
                      0.2 * std::max(0.0, sky_at(m, 0.5 * width, 0.5 * height)), 1.5 * 257});
        if (!(median < -limit)) break;
        faded = (b + 1) * bin;
    }
    return faded;
}

}  // namespace

sky_model sky_around(const frame& f, const ellipse& disk, double margin, const sky_model& first)
{
    // The pixels outside the grown outline on a grid of at most about 40000 points.
    const double pixels = static_cast<double>(f.width) * f.height;
    const int step = std::max(1, static_cast<int>(std::sqrt(pixels / 40000.0)));
    ellipse grown = disk;
    grown.ra += margin;
    grown.rp += margin;
    std::vector<sky_sample> s;
    for (int y = 0; y < f.height; y += step)
        for (int x = 0; x < f.width; x += step)
            if (radial_residual(grown, {static_cast<double>(x), static_cast<double>(y)}) > 0)
                s.push_back(
                    {static_cast<double>(x), static_cast<double>(y), luminance_at(f, x, y)});
    if (s.size() < 200) return first;
    sky_model m = first;
    m.fade_left = m.fade_right = m.fade_top = m.fade_bottom = 0;
    std::vector<char> allowed(s.size(), 1);
    clipped_plane(s, allowed, m, std::max(first.noise, 0.3 * 257));
    // A faded border drags the plane down: found, left out, and the plane fitted again.
    const std::vector<char> every(s.size(), 1);
    for (int round = 0; round < 3; ++round) {
        double* fade[4] = {&m.fade_left, &m.fade_right, &m.fade_top, &m.fade_bottom};
        for (int edge = 0; edge < 4; ++edge)
            *fade[edge] = faded_width(s, every, m, edge, f.width, f.height);
        for (std::size_t i = 0; i < s.size(); ++i)
            allowed[i] = !near_faded_edge(m, f.width, f.height, s[i].x, s[i].y, 2);
        clipped_plane(s, allowed, m, m.noise);
    }
    return m;
}

bool near_faded_edge(const sky_model& s, int width, int height, double x, double y, double margin)
{
    return (s.fade_left > 0 && x < s.fade_left + margin) ||
           (s.fade_right > 0 && x > width - 1 - s.fade_right - margin) ||
           (s.fade_top > 0 && y < s.fade_top + margin) ||
           (s.fade_bottom > 0 && y > height - 1 - s.fade_bottom - margin);
}
