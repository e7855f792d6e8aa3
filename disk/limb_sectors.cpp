// Mean profiles across the limb by sectors, and the model fitted to each ray's profile.
#include "limb_sectors.h"

#include <algorithm>
#include <cmath>

#include "edge_locator.h"
#include "parallel_rows.h"

namespace
{

constexpr double pi = 3.141592653589793;

int sector_of(double angle, int count)
{
    double a = std::fmod(angle, 2 * pi);
    if (a < 0) a += 2 * pi;
    return std::min(count - 1, static_cast<int>(a / (2 * pi) * count));
}

}  // namespace

double ray_to_outline(const ellipse& e, const point2& o, double ux, double uy)
{
    const double c = std::cos(e.pa), s = std::sin(e.pa);
    const double pe = ((o.x - e.x) * c - (o.y - e.y) * s) / e.ra;
    const double pn = (-(o.x - e.x) * s - (o.y - e.y) * c) / e.rp;
    const double ue = (ux * c - uy * s) / e.ra, un = (-ux * s - uy * c) / e.rp;
    const double a = ue * ue + un * un, b = pe * ue + pn * un, q = pe * pe + pn * pn - 1;
    return (-b + std::sqrt(std::max(0.0, b * b - a * q))) / a;
}

std::vector<sector_profile> sector_profiles(const std::vector<limb_point>& pts,
                                            const std::vector<char>& use, const ellipse& outline,
                                            const point2& origin, const sky_model& sky,
                                            const sun_direction& sun, int count, double inner)
{
    std::vector<double> at(pts.size(), NAN);
    double u_hi = -INFINITY;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!use[i] || pts[i].night || pts[i].profile.empty()) continue;
        at[i] = ray_to_outline(outline, origin, std::cos(pts[i].angle), -std::sin(pts[i].angle));
        u_hi = std::max(u_hi,
                        pts[i].profile_start - at[i] + (pts[i].profile.size() - 1) * profile_step);
    }
    const int j_lo = static_cast<int>(std::ceil(-inner / profile_step));
    const int j_hi = static_cast<int>(std::floor(u_hi / profile_step));
    if (!(j_hi > j_lo)) return {};
    const int len = j_hi - j_lo + 1;
    std::vector<std::vector<double>> sum(count, std::vector<double>(len, 0.0));
    std::vector<std::vector<int>> n(count, std::vector<int>(len, 0));
    std::vector<int> rays(count, 0);
    std::vector<double> radius(count, 0.0), sky_sum(count, 0.0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!std::isfinite(at[i])) continue;
        const int s = sector_of(pts[i].angle, count);
        const std::vector<double>& v = pts[i].profile;
        for (int j = 0; j < len; ++j) {
            const double t =
                ((j_lo + j) * profile_step + at[i] - pts[i].profile_start) / profile_step;
            const int k = static_cast<int>(std::floor(t));
            if (k < 0 || k + 1 >= static_cast<int>(v.size())) continue;
            sum[s][j] += v[k] + (t - k) * (v[k + 1] - v[k]);
            ++n[s][j];
        }
        ++rays[s];
        radius[s] += outline_distance(outline, std::cos(pts[i].angle), -std::sin(pts[i].angle));
        sky_sum[s] += std::max(0.0, sky_at(sky, pts[i].p.x, pts[i].p.y));
    }
    std::vector<sector_profile> out(count);
    for (int s = 0; s < count; ++s) {
        sector_profile& p = out[s];
        if (rays[s] == 0) continue;
        p.radius = radius[s] / rays[s];
        p.sky = sky_sum[s] / rays[s];
        p.toward = sun.known ? toward_sun(sun, 2 * pi * (s + 0.5) / count) : 1;
        // Only the samples most of the sector's rays reach.
        int first = -1, last = -1;
        for (int j = 0; j < len; ++j)
            if (n[s][j] >= 0.75 * rays[s]) {
                if (first < 0) first = j;
                last = j;
            }
        if (first < 0) continue;
        p.rays = rays[s];
        p.first = (j_lo + first) * profile_step;
        for (int j = first; j <= last; ++j)
            p.mean.push_back(n[s][j] >= 0.75 * rays[s] ? sum[s][j] / n[s][j] : NAN);
    }
    return out;
}

std::vector<point2> limbs_on_rays(const std::vector<limb_point>& pts, const ellipse& outline,
                                  const point2& origin, const sky_model& sky,
                                  const sun_direction& sun, const edge_model& model, double search,
                                  int threads)
{
    const double r = 0.5 * (outline.ra + outline.rp);
    threads = thread_count(threads);
    // The template is matched over the edge itself: markings further in shift it less.
    const double inner = 2 * model.blur + 2, outer = 2 * model.blur + 2;
    const double x_lo = model.limb - inner - search - 2, x_hi = model.limb + outer + search + 2;
    const edge_template step = blurred_law({0, 1, 0}, {}, model.blur, r, x_lo, x_hi);
    // In phase the law changes around the limb: a template every 5 degrees.
    constexpr int directions = 72;
    std::vector<edge_template> law(model.phase > 0 ? directions : 1);
    if (model.phase > 0) {
        parallel_rows(directions, 4, threads, [&](int first, int end) {
            for (int k = first; k < end; ++k)
                law[k] = blurred_law(
                    model.law, {toward_sun(sun, 2 * pi * (k + 0.5) / directions), model.phase},
                    model.blur, r, x_lo, x_hi);
        });
    } else {
        law[0] = blurred_law(model.law, {}, model.blur, r, x_lo, x_hi);
    }
    // Each ray on its own (NAN: no limb on it), in the points' order.
    std::vector<point2> on_ray(pts.size(), {NAN, NAN});
    std::vector<double> ray_misfit(pts.size(), INFINITY);
    parallel_rows(static_cast<int>(pts.size()), 32, threads, [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            const limb_point& p = pts[i];
            if (p.profile.empty()) continue;
            const double ux = std::cos(p.angle), uy = -std::sin(p.angle);
            const double at = ray_to_outline(outline, origin, ux, uy);
            const double hidden = model.covered * std::max(0.0, sky_at(sky, p.p.x, p.p.y));
            const edge_template& t =
                p.night ? step : law[law.size() == 1 ? 0 : sector_of(p.angle, directions)];
            double m = INFINITY;
            const double l =
                fit_ray_limb(t, step, p.night ? 0 : hidden, p.profile, p.profile_start - at,
                             profile_step, model.limb, inner, outer, search, &m);
            if (!std::isfinite(l)) continue;
            on_ray[i] = {origin.x + (at + l) * ux, origin.y + (at + l) * uy};
            ray_misfit[i] = m;
        }
    });
    std::vector<point2> found;
    std::vector<double> misfit;
    found.reserve(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (std::isfinite(on_ray[i].x)) {
            found.push_back(on_ray[i]);
            misfit.push_back(ray_misfit[i]);
        }
    // A ray whose profile the model fits far worse than most (a marking's or a polar cap's edge
    // within the blur of the limb, a shadow) gives no limb.
    std::vector<double> sorted = misfit;
    if (sorted.empty()) return {};
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double limit = 3 * sorted[sorted.size() / 2];
    std::vector<point2> out;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (misfit[i] <= limit) out.push_back(found[i]);
    return out;
}
