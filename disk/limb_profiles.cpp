// Profiles across the limb: sampling, smoothed derivative, edge choice and sub-pixel position.
#include "limb_profiles.h"

#include <algorithm>
#include <cmath>

#include "edge_locator.h"
#include "frame_luminance.h"

namespace
{

constexpr double step = profile_step;

// The part [t0, t1] of the ray from (x, y) along (ux, uy) that lies in the frame.
bool clip_to_frame(const frame& f, double x, double y, double ux, double uy, double& t0, double& t1)
{
    const double lo[2] = {0, 0}, hi[2] = {f.width - 1.0, f.height - 1.0};
    const double p[2] = {x, y}, u[2] = {ux, uy};
    for (int a = 0; a < 2; ++a) {
        if (std::fabs(u[a]) < 1e-12) {
            if (p[a] < lo[a] || p[a] > hi[a]) return false;
            continue;
        }
        double ta = (lo[a] - p[a]) / u[a], tb = (hi[a] - p[a]) / u[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return t1 > t0;
}

double mean_over(const std::vector<double>& v, double from, double to)
{
    const int a = static_cast<int>(std::ceil(from / step));
    const int b = static_cast<int>(std::floor(to / step));
    if (a < 0 || b >= static_cast<int>(v.size()) || b < a) return NAN;
    double s = 0;
    for (int k = a; k <= b; ++k) s += v[k];
    return s / (b - a + 1);
}

// The lowest mean over `len` px of the profile from `from` to its end.
double lowest_mean(const std::vector<double>& v, double from, double len)
{
    const int a = static_cast<int>(std::ceil(from / step));
    const int m = std::max(1, static_cast<int>(len / step));
    const int n = static_cast<int>(v.size());
    if (a < 0 || a + m > n) return 0;
    double sum = 0;
    for (int k = a; k < a + m; ++k) sum += v[k];
    double lowest = sum;
    for (int k = a + m; k < n; ++k) {
        sum += v[k] - v[k - m];
        lowest = std::min(lowest, sum);
    }
    return lowest / m;
}

struct ray_context {
    const frame& f;
    const sky_model& sky;
    const profile_plan& plan;
};

// Mean brightness above the sky over 1 px of the ray at `depth` px inside the edge point p.
double brightness_inside(const ray_context& c, const point2& p, double ux, double uy, double depth)
{
    double sum = 0;
    for (int i = -2; i <= 2; ++i) {
        const double d = depth + 0.25 * i;
        const double x = p.x - d * ux, y = p.y - d * uy;
        if (x < 0 || y < 0 || x > c.f.width - 1.0 || y > c.f.height - 1.0) return NAN;
        sum += luminance_between(c.f, x, y) - sky_at(c.sky, x, y);
    }
    return sum / 5;
}

bool edge_on_ray(const ray_context& c, double angle, limb_point& out)
{
    const double ux = std::cos(angle), uy = -std::sin(angle);
    const ellipse& g = c.plan.guide;
    const double r = outline_distance(g, ux, uy);
    double t0 = std::max(0.0, r - c.plan.half_window), t1 = r + c.plan.half_window;
    if (!clip_to_frame(c.f, g.x, g.y, ux, uy, t0, t1)) return false;
    const int n = static_cast<int>((t1 - t0) / step) + 1;
    if (n < 4 * fall_margin) return false;

    std::vector<double> v(n);
    for (int k = 0; k < n; ++k) {
        const double x = g.x + (t0 + k * step) * ux, y = g.y + (t0 + k * step) * uy;
        v[k] = luminance_between(c.f, x, y) - sky_at(c.sky, x, y);
    }
    const std::vector<double> fall = falling_slope(v);

    const double contrast = c.plan.contrast;
    const double above_sky = std::max(0.15 * contrast, 4.0 * c.sky.noise);
    for (int k = n - fall_margin - 2; k > fall_margin; --k) {
        if (!(fall[k] > 0 && fall[k] >= fall[k - 1] && fall[k] > fall[k + 1])) continue;
        const double width = fall_width(fall, k);
        if (!std::isfinite(width)) continue;
        const double at = peak_position(fall, k, width);  // along the profile, px
        const double margin = std::max(1.5, 1.2 * width), len = std::max(1.5, width);
        const double inside = mean_over(v, at - margin - len, at - margin);
        const double outside = mean_over(v, at + margin, at + margin + len);
        if (!std::isfinite(inside) || !std::isfinite(outside)) continue;
        if (inside - outside < 0.3 * contrast || inside < 0.3 * contrast) continue;
        if (outside > above_sky) continue;
        // Outside the limb lies the sky; beyond the terminator or a shadow's edge the dark
        // planet, below the sky when the sky has any brightness of its own.
        const point2 p = {g.x + (t0 + at) * ux, g.y + (t0 + at) * uy};
        const double dark = std::max(0.3 * std::max(0.0, sky_at(c.sky, p.x, p.y)), 0.02 * contrast);
        if (outside < -std::max(dark, 3.0 * c.sky.noise / std::sqrt(len))) continue;
        const double dip_len = std::max(2.0, len);
        if (lowest_mean(v, at + margin, dip_len) <
            -std::max(dark, 4.0 * c.sky.noise / std::sqrt(dip_len)))
            continue;
        out.p = p;
        out.dip = lowest_mean(v, at + 0.5 * width, 1.0);
        if (c.plan.depth_near > 0) {
            out.near = brightness_inside(c, p, ux, uy, c.plan.depth_near);
            out.far = brightness_inside(c, p, ux, uy, c.plan.depth_far);
        }
        out.angle = angle;
        out.width = width;
        out.inside = inside;
        out.outside = outside;
        return true;
    }
    return false;
}

}  // namespace

std::vector<limb_point> find_limb_points(const frame& f, const sky_model& sky,
                                         const profile_plan& plan)
{
    const ray_context c{f, sky, plan};
    std::vector<limb_point> out;
    out.reserve(plan.rays);
    for (int i = 0; i < plan.rays; ++i) {
        limb_point p;
        if (edge_on_ray(c, 2 * 3.141592653589793 * i / plan.rays, p)) out.push_back(p);
    }
    return out;
}
