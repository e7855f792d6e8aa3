#include "frame_orientation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame_samples.h"
#include "parallel_rows.h"

namespace
{

// Points nearer the limb than this (the cosine of the emission angle) are
// left out: the seeing blurs the limb, and the disk's outline is fitted to
// within a fraction of a pixel only.
constexpr double least_mu = 0.15;

// The disk is sampled on a grid of about this many points across its radius.
constexpr double samples_per_radius = 120;

template <class Frame>
double luminance(const Frame& f, double x, double y)
{
    const long px = std::lround(x), py = std::lround(y);
    if (px < 0 || py < 0 || px >= f.width || py >= f.height) return -1;
    const size_t s = (static_cast<size_t>(py) * f.width + px) * 3;
    return (frame_sample(f, s) + frame_sample(f, s + 1) + frame_sample(f, s + 2)) / 3.0;
}

// A point of the disk worth comparing: on the globe away from the limb, no
// ring in front of it or shading it, on the frame.
template <class Frame>
bool usable(const Frame& f, const frame_navigation& n, double x, double y, surface_point& s,
            double& brightness)
{
    if (!frame_to_planet(n, x, y, s) || s.mu < least_mu || s.ring_in_front || s.ring_shadow)
        return false;
    brightness = luminance(f, x, y);
    return brightness >= 0;
}

// The grid's coordinates along one axis, from `from` by `step` while within
// `to` (each the sum of the steps before it, as a loop adds them).
std::vector<double> grid_line(double from, double to, double step)
{
    std::vector<double> at;
    for (double v = from; v <= to; v += step) at.push_back(v);
    return at;
}

// One compared pair: the brightness of the point and of its mirror image,
// and the lighting (mu0, at least 0) of both.
struct point_pair {
    double ia, ib, fa, fb;
};

template <class Frame>
orientation_evidence orientation_of(const Frame& f, const frame_navigation& n, int threads)
{
    orientation_evidence e;
    if (!n.sun_known) return e;
    e.phase_deg = phase_angle(n);
    // The frame's axes: along the equator (to the right of a north-up
    // frame) and along the axis (to the north).
    const double ex = n.cos_pa, ey = -n.sin_pa;
    const double ax = -n.sin_pa, ay = -n.cos_pa;
    const double r = std::max(n.ra, n.rp);
    const double step = std::max(1.0, r / samples_per_radius);
    // Points east of the meridian (u > 0) and their mirror images west of
    // it, found a grid row at a time on threads, then taken in the grid's
    // order: the same sums on any number of threads.
    const std::vector<double> vs = grid_line(-r, r, step);
    const std::vector<double> us = grid_line(step / 2, r, step);
    std::vector<std::vector<point_pair>> rows(vs.size());
    parallel_rows(static_cast<int>(vs.size()), 1, threads, [&](int first, int end) {
        for (int k = first; k < end; k++) {
            const double v = vs[k];
            for (const double u : us) {
                const double x = n.xc + u * ex + v * ax, y = n.yc + u * ey + v * ay;
                const double mx = n.xc - u * ex + v * ax, my = n.yc - u * ey + v * ay;
                surface_point a, b;
                double ia = 0, ib = 0;
                if (!usable(f, n, x, y, a, ia) || !usable(f, n, mx, my, b, ib)) continue;
                rows[k].push_back({ia, ib, std::max(0.0, a.mu0), std::max(0.0, b.mu0)});
            }
        }
    });
    // The pairs' differences: the frame's and the lighting's.
    std::vector<double> seen, lit, mean_seen, mean_lit;
    double sum_f = 0, sum_df2 = 0;
    for (const std::vector<point_pair>& row : rows) {
        for (const point_pair& p : row) {
            seen.push_back(p.ia - p.ib);
            lit.push_back(p.fa - p.fb);
            mean_seen.push_back(0.5 * (p.ia + p.ib));
            mean_lit.push_back(0.5 * (p.fa + p.fb));
            sum_f += 0.5 * (p.fa + p.fb);
            sum_df2 += (p.fa - p.fb) * (p.fa - p.fb);
        }
    }
    e.pairs = static_cast<int>(seen.size());
    if (e.pairs == 0 || !(sum_f > 0)) return e;
    e.signal = std::sqrt(sum_df2 / e.pairs) / (sum_f / e.pairs);
    // The half of the pairs the lighting differs most between: each pair's
    // brightness difference relative to its mean brightness, in units of the
    // lighting's difference relative to its mean. Their median is the part of
    // the lighting the frame shows, its sign the side: about the law's
    // exponent (0.5 to 1) lit as the geometry says, as much below 0 turned
    // or mirrored, near 0 where the lighting doesn't show (a lit side of one
    // brightness). A dark feature of the surface counts by the pairs it
    // covers, however dark; a disk centre off by a pixel changes the
    // brightness of a pair by a small part of what the lighting does.
    std::vector<double> size(lit.size());
    for (size_t k = 0; k < lit.size(); k++) size[k] = std::fabs(lit[k]);
    std::vector<double> sorted = size;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::vector<double> shares;
    for (size_t k = 0; k < lit.size(); k++) {
        if (!(size[k] >= median) || size[k] == 0 || !(mean_seen[k] > 0) || !(mean_lit[k] > 0))
            continue;
        shares.push_back((seen[k] / mean_seen[k]) / (lit[k] / mean_lit[k]));
    }
    if (shares.empty()) return e;
    std::nth_element(shares.begin(), shares.begin() + shares.size() / 2, shares.end());
    e.fit = shares[shares.size() / 2];
    e.shown = e.signal >= least_signal;
    e.reversed = e.shown && e.fit <= -least_fit;
    return e;
}

}  // namespace

orientation_evidence check_orientation(const frame& f, const frame_navigation& n, int threads)
{
    return orientation_of(f, n, threads);
}

orientation_evidence check_orientation(const rgb_image& store, const frame_navigation& n,
                                       int threads)
{
    return orientation_of(store, n, threads);
}
