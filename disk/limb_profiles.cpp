// Profiles across the limb: sampling, smoothed derivative, edge choice and sub-pixel position.
#include "limb_profiles.h"

#include <algorithm>
#include <cmath>

#include "edge_locator.h"
#include "frame_luminance.h"
#include "parallel_rows.h"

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

// Brightness above the sky at (x, y) on a ray along (ux, uy): the mean of plan.across samples
// 1 px apart across the ray, of those inside the frame.
double sample_across(const ray_context& c, double x, double y, double ux, double uy)
{
    const int m = c.plan.across;
    if (m <= 1) return luminance_between(c.f, x, y) - sky_at(c.sky, x, y);
    double sum = 0;
    int count = 0;
    for (int i = 0; i < m; ++i) {
        const double o = i - 0.5 * (m - 1);
        const double sx = x - o * uy, sy = y + o * ux;
        if (sx < 0 || sy < 0 || sx > c.f.width - 1.0 || sy > c.f.height - 1.0) continue;
        sum += luminance_between(c.f, sx, sy) - sky_at(c.sky, sx, sy);
        ++count;
    }
    if (count == 0) return luminance_between(c.f, x, y) - sky_at(c.sky, x, y);
    return sum / count;
}

// The highest mean over `len` px of the profile from its start to `to`.
double highest_mean(const std::vector<double>& v, double to, double len)
{
    const int b = std::min(static_cast<int>(v.size()) - 1, static_cast<int>(std::floor(to / step)));
    const int m = std::max(1, static_cast<int>(len / step));
    if (b + 1 < m) return -INFINITY;
    double sum = 0;
    for (int k = 0; k < m; ++k) sum += v[k];
    double highest = sum;
    for (int k = m; k <= b; ++k) {
        sum += v[k] - v[k - m];
        highest = std::max(highest, sum);
    }
    return highest / m;
}

// Inside the edge (the profile from `from` to `to` px): the highest 1 px mean, and the lowest
// deeper than it; both NAN when that holds no 2 px.
void deeper_dip(const std::vector<double>& v, double from, double to, double& high, double& low)
{
    const int m = static_cast<int>(1.0 / step);
    const int begin = std::max(0, static_cast<int>(std::ceil(from / step)));
    const int end = std::min(static_cast<int>(v.size()), static_cast<int>(to / step) + 1);
    high = low = NAN;
    if (end - begin < 2 * m) return;
    std::vector<double> mean(end - begin - m + 1);
    double sum = 0;
    for (int k = begin; k < begin + m; ++k) sum += v[k];
    for (int k = begin; k + m <= end; ++k) {
        mean[k - begin] = sum / m;
        if (k + m < end) sum += v[k + m] - v[k];
    }
    int top = 0;
    for (int k = 0; k < static_cast<int>(mean.size()); ++k)
        if (mean[k] > mean[top]) top = k;
    high = low = mean[top];
    for (int k = 0; k < top; ++k) low = std::min(low, mean[k]);
}

struct edge_candidate {
    double at = 0;  // along the profile, px
    double width = 0, inside = 0, outside = 0;
};

// The edges of a profile that fall to the sky, outermost first (at most `most` of them).
std::vector<edge_candidate> falls_to_sky(const ray_context& c, const std::vector<double>& v,
                                         const point2& origin, double t0, double ux, double uy,
                                         int most)
{
    const std::vector<double> fall = falling_slope(v);
    const int n = static_cast<int>(v.size());
    const double contrast = c.plan.contrast;
    const double above_sky = std::max(0.15 * contrast, 4.0 * c.sky.noise);
    const bool first_look = !(c.plan.limb_width > 0);
    std::vector<edge_candidate> out;
    for (int k = n - fall_margin - 2; k > fall_margin && static_cast<int>(out.size()) < most; --k) {
        if (!(fall[k] > 0 && fall[k] >= fall[k - 1] && fall[k] > fall[k + 1])) continue;
        const double width = fall_width(fall, k);
        if (!std::isfinite(width)) continue;
        if (!first_look && width > 3 * c.plan.limb_width) continue;  // as below
        const double at = peak_position(fall, k, width);
        const double margin = std::max(1.5, 1.2 * width), len = std::max(1.5, width);
        const double inside = mean_over(v, at - margin - len, at - margin);
        const double outside = mean_over(v, at + margin, at + margin + len);
        if (!std::isfinite(inside) || !std::isfinite(outside)) continue;
        if (outside > above_sky) continue;
        // Clear of the noise: the two means hold about len * across pixels each.
        const double noise = c.sky.noise * std::sqrt(2.0 / (len * c.plan.across));
        if (inside - outside < std::max({5 * noise, first_look ? 0.02 * contrast : 0.0, 257.0}))
            continue;
        if (first_look && highest_mean(v, at - margin, len) < 0.3 * contrast) continue;
        // Outside the limb lies the sky; beyond the terminator or a shadow's edge the dark
        // planet, below the sky when the sky has any brightness of its own.
        const double px = origin.x + (t0 + at) * ux, py = origin.y + (t0 + at) * uy;
        const double dark = std::max(0.3 * std::max(0.0, sky_at(c.sky, px, py)), 0.02 * contrast);
        if (outside < -std::max(dark, 3.0 * c.sky.noise / std::sqrt(len * c.plan.across))) continue;
        const double dip_len = std::max(2.0, len);
        if (lowest_mean(v, at + margin, dip_len) <
            -std::max(dark, 4.0 * c.sky.noise / std::sqrt(dip_len * c.plan.across)))
            continue;
        out.push_back({at, width, inside, outside});
    }
    return out;
}

struct ray_edges {
    double angle = 0, t0 = 0;
    std::vector<double> v;
    std::vector<edge_candidate> edges;
};

ray_edges edges_on_ray(const ray_context& c, double angle, int most)
{
    ray_edges r;
    r.angle = angle;
    const double ux = std::cos(angle), uy = -std::sin(angle);
    const ellipse& g = c.plan.guide;
    const double d = outline_distance(g, ux, uy);
    double t0 = std::max(0.0, d - c.plan.half_window), t1 = d + c.plan.half_window;
    if (!clip_to_frame(c.f, g.x, g.y, ux, uy, t0, t1)) return r;
    const int n = static_cast<int>((t1 - t0) / step) + 1;
    if (n < 4 * fall_margin) return r;
    r.t0 = t0;
    r.v.resize(n);
    for (int k = 0; k < n; ++k)
        r.v[k] = sample_across(c, g.x + (t0 + k * step) * ux, g.y + (t0 + k * step) * uy, ux, uy);
    r.edges = falls_to_sky(c, r.v, {g.x, g.y}, t0, ux, uy, most);
    return r;
}

limb_point point_of(const ray_context& c, ray_edges& r, const edge_candidate& e)
{
    const ellipse& g = c.plan.guide;
    const double ux = std::cos(r.angle), uy = -std::sin(r.angle);
    limb_point p;
    p.p = {g.x + (r.t0 + e.at) * ux, g.y + (r.t0 + e.at) * uy};
    p.angle = r.angle;
    p.width = e.width;
    p.inside = e.inside;
    p.outside = e.outside;
    p.dip = lowest_mean(r.v, e.at + 0.5 * e.width, 1.0);
    // A band thinner than a few blurs: the edge's own width sets the scale.
    const double to = e.at - std::max(1.5, 1.2 * e.width);
    deeper_dip(r.v, to - 3 * e.width, to, p.inside_high, p.inside_low);
    if (c.plan.keep_profiles) {
        p.profile = std::move(r.v);
        p.profile_start = r.t0;
    }
    return p;
}

}  // namespace

std::vector<limb_point> find_limb_points(const frame& f, const sky_model& sky,
                                         const profile_plan& plan)
{
    const ray_context c{f, sky, plan};
    const bool first_look = !(plan.limb_width > 0);
    std::vector<ray_edges> rays(plan.rays);
    // Each ray on its own: bands of rays to any thread.
    constexpr int band_rays = 32;
    parallel_rows(plan.rays, band_rays, thread_count(plan.threads), [&](int first, int end) {
        for (int i = first; i < end; ++i)
            rays[i] = edges_on_ray(c, 2 * 3.141592653589793 * i / plan.rays, first_look ? 3 : 2);
    });
    // The limb's width: on each ray the sharpest of the edges that fall to the sky, the median
    // of those over the rays.
    double limb_width = plan.limb_width;
    if (first_look) {
        std::vector<double> sharpest;
        for (const ray_edges& r : rays) {
            double w = INFINITY;
            for (const edge_candidate& e : r.edges) w = std::min(w, e.width);
            if (std::isfinite(w)) sharpest.push_back(w);
        }
        if (sharpest.empty()) return {};
        std::nth_element(sharpest.begin(),
                         sharpest.begin() + static_cast<std::ptrdiff_t>(sharpest.size() / 2),
                         sharpest.end());
        limb_width = sharpest[sharpest.size() / 2];
    }
    // The first look's limb width is a rough one (a darkened limb's fall widens with its faint
    // last pixels): a wider edge is taken later on.
    const double widest = (first_look ? 2 : 3) * limb_width;
    // A faint edge just outside a bright one is no limb but a step of the sky (its 8-bit
    // levels, a star's glow): the bright edge is taken.
    const double near = 3 * limb_width + 3;
    std::vector<limb_point> out;
    out.reserve(plan.rays);
    for (ray_edges& r : rays) {
        const edge_candidate* pick = nullptr;
        for (const edge_candidate& e : r.edges)
            if (e.width <= widest) {
                pick = &e;
                break;
            }
        if (!pick) continue;
        if (!first_look && pick + 1 < r.edges.data() + r.edges.size()) {
            const edge_candidate& next = pick[1];
            const bool faint = pick->inside - pick->outside < 0.1 * plan.contrast;
            if (faint && next.width <= widest && pick->at - next.at < near &&
                next.inside - next.outside > 4 * (pick->inside - pick->outside))
                pick = &next;
        }
        out.push_back(point_of(c, r, *pick));
    }
    return out;
}
