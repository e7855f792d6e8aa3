// The disk fit: sky, a rough circle, limb points in two passes and the least-squares outline.
#include "fit_disk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "angles.h"
#include "coarse_disk.h"
#include "edge_model.h"
#include "limb_ellipse.h"
#include "limb_profiles.h"
#include "limb_sectors.h"
#include "linear_solve.h"
#include "lit_side.h"
#include "parallel_rows.h"
#include "sky_estimate.h"

namespace
{

constexpr double pi = 3.141592653589793;

std::vector<point2> positions(const std::vector<limb_point>& pts)
{
    std::vector<point2> p(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) p[i] = pts[i].p;
    return p;
}

double median_width(const std::vector<limb_point>& pts, const std::vector<char>* use)
{
    std::vector<double> w;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (!use || (*use)[i]) w.push_back(pts[i].width);
    if (w.empty()) return 1;
    const std::size_t k = w.size() / 2;
    std::nth_element(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(k), w.end());
    return w[k];
}

// Drops the points of 10-degree sectors where the profiles dip below the sky beyond the edge
// more than the best half of the sectors do: there the edge is the terminator of a nearly full
// disk, with a strip of unlit planet between it and the sky.
std::vector<limb_point> without_dark_strips(std::vector<limb_point> pts, double sky_level,
                                            double noise)
{
    constexpr int sectors = 36;
    std::vector<std::vector<double>> dips(sectors);
    auto sector_of = [](double a) {
        return std::clamp(static_cast<int>(a / (2 * pi) * sectors), 0, sectors - 1);
    };
    for (const limb_point& p : pts) dips[sector_of(p.angle)].push_back(p.dip);
    std::vector<double> median(sectors, NAN), filled;
    for (int s = 0; s < sectors; ++s) {
        std::vector<double>& d = dips[s];
        if (d.size() < 3) continue;
        std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
        median[s] = d[d.size() / 2];
        filled.push_back(median[s]);
    }
    if (filled.size() < 4) return pts;
    std::sort(filled.begin(), filled.end());
    const double reference = filled[filled.size() * 3 / 4];
    const double limit = reference - std::max({0.25 * sky_level, 0.5 * noise, 0.3 * 257});
    auto dark = [&](const limb_point& p) { return median[sector_of(p.angle)] < limit; };
    const std::ptrdiff_t kept =
        static_cast<std::ptrdiff_t>(pts.size()) - std::count_if(pts.begin(), pts.end(), dark);
    if (kept >= 30) std::erase_if(pts, dark);
    return pts;
}

// Drops the points whose lit band is thin: deeper inside, within the profile, the planet falls
// to a tenth of its brightness again (the horn of a crescent, blurred, has its steepest point
// elsewhere than a limb has).
std::vector<limb_point> without_thin_bands(std::vector<limb_point> pts)
{
    std::erase_if(pts, [](const limb_point& p) {
        return p.inside_high > 0 && p.inside_low < 0.1 * p.inside_high;
    });
    return pts;
}

// A first ellipse from the residuals of a circle: an oblate outline adds
// (ra - rp) / 2 cos 2(theta - pa) to the radius at the angle theta, counterclockwise from the
// right, so a least-squares fit of cos 2 theta and sin 2 theta gives the axes and pa.
ellipse harmonic_start(const std::vector<point2>& pts, const ellipse& circle, double reach)
{
    std::array<std::array<double, 3>, 3> s{};
    std::array<double, 3> t{};
    for (const point2& p : pts) {
        const double r = radial_residual(circle, p);
        if (std::fabs(r) > reach) continue;
        const double theta = std::atan2(circle.y - p.y, p.x - circle.x);
        const double f[3] = {1, std::cos(2 * theta), std::sin(2 * theta)};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) s[i][j] += f[i] * f[j];
            t[i] += f[i] * r;
        }
    }
    ellipse e = circle;
    std::array<double, 3> c{};
    if (!solve_linear(s, t, 3, c)) return e;
    const double amplitude = std::min(std::hypot(c[1], c[2]), 0.3 * circle.ra);
    e.ra = circle.ra + c[0] + amplitude;
    e.rp = circle.ra + c[0] - amplitude;
    e.pa = 0.5 * std::atan2(c[2], c[1]);
    return e;
}

// A fit with the axes free to turn, from the harmonic start when `start` is a circle (else from
// `start` itself); with a fixed ratio the start takes that ratio.
outline_fit fit_turning(const std::vector<point2>& pts, const ellipse& start, outline_model m,
                        double ratio, double reach)
{
    ellipse s = start.ra == start.rp ? harmonic_start(pts, start, reach) : start;
    if (m == outline_model::fixed_ratio) {
        const double mean = 0.5 * (s.ra + s.rp);
        s.ra = mean / (1 - 0.5 * (1 - ratio));
        s.rp = s.ra * ratio;
    }
    return fit_outline(pts, s, m, reach);
}

struct chosen_fit {
    outline_fit fit;
    bool pa_fitted = false;
};

// Whether the fitted rp/ra is below 0.98 by more than three of its standard errors, the errors
// widened for neighbouring edge points that share the same pixels and texture.
bool significantly_oblate(const outline_fit& f, double width)
{
    const double perimeter = pi * (f.e.ra + f.e.rp);
    const double independent = perimeter / std::max(1.0, width);
    const double widen = std::sqrt(std::max(1.0, f.used / independent));
    const double ratio = std::min(f.e.rp / f.e.ra, f.e.ra / f.e.rp);
    return ratio < 0.98 - 3 * f.ratio_sigma * widen;
}

// Whether the residuals from a fitted ellipse lack a third harmonic: an ellipse is the same
// seen from opposite sides of its centre, while half a limb closed by a terminator just
// inside the other half (a disk a little past full) is not, yet an ellipse squashed towards
// the Sun fits it closely.
bool centrally_symmetric(const std::vector<point2>& pts, const outline_fit& f, double width)
{
    double cc = 0, ss = 0, cs = 0, rc = 0, rs = 0, rr = 0;
    int n = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!f.inlier[i]) continue;
        const double r = radial_residual(f.e, pts[i]);
        const double theta = std::atan2(f.e.y - pts[i].y, pts[i].x - f.e.x);
        const double c = std::cos(3 * theta), s = std::sin(3 * theta);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        rc += r * c;
        rs += r * s;
        rr += r * r;
        ++n;
    }
    std::array<double, 2> ab{};
    if (n < 20 || !solve_linear<2>({{{cc, cs}, {cs, ss}}}, {rc, rs}, 2, ab)) return true;
    const double amplitude = std::hypot(ab[0], ab[1]);
    const double perimeter = pi * (f.e.ra + f.e.rp);
    const double independent = std::max(8.0, perimeter / std::max(1.0, width));
    const double sigma = std::sqrt(rr / n) * std::sqrt(2.0 / independent);
    // The D of half a disk and a terminator has a third harmonic of about a sixth of the
    // axes' difference; the texture on a true ellipse's limb leaves a few hundredths of it.
    return amplitude < std::max({0.05, 4 * sigma, 0.08 * std::fabs(f.e.ra - f.e.rp)});
}

// No planet flattened enough to show it is seen from the Earth at a large phase: Jupiter's
// phase stays below 12 degrees, Saturn's below 7, and Mars, which reaches 47, is flattened by
// 0.006. Half an outline closed by a terminator is fitted by an ellipse squashed towards the Sun
// about as closely as by a circle, and the oblateness test can't tell them apart; so the lit
// side of a disk past this phase is fitted as a circle unless the flattening is given.
constexpr double round_phase = 15 * deg;

// The options the outline's model is chosen with: the flattening 0 on the lit side of a disk
// past round_phase, the options as they are otherwise.
fit_options outline_shape(fit_options o, const sun_direction& sun)
{
    if (sun.known && sun.phase >= round_phase && !o.flattening_given) {
        o.flattening_given = true;
        o.flattening = 0;
    }
    return o;
}

chosen_fit fit_model(const std::vector<point2>& pts, ellipse start, const fit_options& o,
                     double reach, double width)
{
    chosen_fit c;
    const double pa = o.pa_deg * deg;
    if (o.pa_given && o.flattening_given) {
        start.pa = pa;
        start.rp = start.ra * (1 - o.flattening);
        c.fit = fit_outline(pts, start, outline_model::fixed_shape, reach);
        return c;
    }
    if (o.flattening_given) {
        if (o.flattening == 0) {
            start.rp = start.ra;
            start.pa = 0;
            c.fit = fit_outline(pts, start, outline_model::circle, reach);
            return c;
        }
        c.fit = fit_turning(pts, start, outline_model::fixed_ratio, 1 - o.flattening, reach);
        c.pa_fitted = true;
        return c;
    }
    ellipse round = start;
    round.rp = round.ra = std::sqrt(start.ra * start.rp);
    round.pa = o.pa_given ? pa : 0;
    const outline_fit circle = fit_outline(pts, round, outline_model::circle, reach);
    outline_fit oval;
    if (o.pa_given) {
        ellipse s = circle.ok ? circle.e : round;
        s.pa = pa;
        oval = fit_outline(pts, s, outline_model::fixed_pa, reach);
    } else {
        // An oblate start (the first look's outline) is closer than the circle.
        const ellipse s = start.ra != start.rp ? start : circle.ok ? circle.e : round;
        oval = fit_turning(pts, s, outline_model::free, 1, reach);
    }
    // No planet is flattened by more than a tenth; a flatter outline (a ring system's, a bar)
    // is no disk.
    const bool planet_like =
        oval.ok && std::min(oval.e.ra, oval.e.rp) > 0.8 * std::max(oval.e.ra, oval.e.rp);
    if (planet_like && significantly_oblate(oval, width) && centrally_symmetric(pts, oval, width)) {
        c.fit = oval;
        c.pa_fitted = !o.pa_given;
        return c;
    }
    c.fit = circle;
    return c;
}

// Fraction of the outline inside the frame.
double visible_fraction(const ellipse& e, int w, int h)
{
    constexpr int n = 720;
    int in = 0;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * pi * i / n;
        const double ux = std::cos(a), uy = -std::sin(a);
        const double r = outline_distance(e, ux, uy);
        const double x = e.x + r * ux, y = e.y + r * uy;
        in += x >= 0 && y >= 0 && x <= w - 1.0 && y <= h - 1.0;
    }
    return static_cast<double>(in) / n;
}

// The 5-degree sectors around the centre that hold a point used by the fit: their fraction,
// and the widest run of empty ones, degrees.
struct coverage {
    double fraction = 0, widest_gap = 360;
};

coverage sector_coverage(const std::vector<point2>& pts, const outline_fit& f)
{
    constexpr int sectors = 72;
    std::vector<char> hit(sectors, 0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!f.inlier[i]) continue;
        double a = std::atan2(f.e.y - pts[i].y, pts[i].x - f.e.x);
        if (a < 0) a += 2 * pi;
        hit[std::min(sectors - 1, static_cast<int>(a / (2 * pi) * sectors))] = 1;
    }
    coverage c;
    int n = 0, run = 0, widest = 0;
    for (char h : hit) n += h;
    for (int k = 0; k < 2 * sectors && n > 0; ++k) {
        run = hit[k % sectors] ? 0 : run + 1;
        widest = std::max(widest, run);
    }
    c.fraction = static_cast<double>(n) / sectors;
    c.widest_gap = n > 0 ? widest * 360.0 / sectors : 360;
    return c;
}

double normalized_pa_deg(double pa_rad)
{
    double d = std::fmod(pa_rad / deg, 180.0);
    if (d <= -90) d += 180;
    if (d > 90) d -= 180;
    return d;
}

// The Sun's direction the options give: the bright limb's direction on the frame and the phase.
sun_direction sun_of(const fit_options& o)
{
    sun_direction sun;
    const double across = std::hypot(o.sun_dx, o.sun_dy);
    if (!(across > 0)) return sun;
    sun.known = true;
    sun.dx = o.sun_dx / across;
    sun.dy = o.sun_dy / across;
    sun.phase = std::atan2(across, o.sun_dz);
    return sun;
}

// The limb points of the rays the options do not skip (a ringed planet's limb where the rings
// are).
std::vector<limb_point> unskipped(std::vector<limb_point> pts, const fit_options& o)
{
    if (o.skip_ray) std::erase_if(pts, [&](const limb_point& p) { return o.skip_ray(p.angle); });
    return pts;
}

// Whether a model in phase fits the limb's light better than a full disk's all around: most
// sectors fitted better, the typical one by a fifth. A shadow or a marking on the limb darkens
// a sector or two, which a phase's terminator would explain as well.
bool explains_better(const edge_model& phase, const edge_model& full)
{
    int both = 0, better = 0;
    std::vector<double> ratio;
    for (std::size_t k = 0; k < phase.sector_misfit.size() && k < full.sector_misfit.size(); ++k) {
        const double a = phase.sector_misfit[k], b = full.sector_misfit[k];
        if (!std::isfinite(a) || !std::isfinite(b) || !(b > 0)) continue;
        ++both;
        better += a < 0.9 * b;
        ratio.push_back(a / b);
    }
    if (both < 8) return false;
    std::nth_element(ratio.begin(), ratio.begin() + static_cast<std::ptrdiff_t>(ratio.size() / 2),
                     ratio.end());
    return better >= 0.6 * both && ratio[ratio.size() / 2] < 0.8;
}

// The checks of an outline fitted to the limb points: the error that refuses it, or ok.
fit_status outline_checks(const chosen_fit& c, const std::vector<point2>& pts, const frame& f,
                          const fit_options& o)
{
    const outline_fit& fit = c.fit;
    if (!fit.ok) return fit_status::not_a_disk;
    const double r = 0.5 * (fit.e.ra + fit.e.rp);
    if (fit.rms > 1.0 + 0.01 * r) return fit_status::not_a_disk;
    if (visible_fraction(fit.e, f.width, f.height) < 0.6) return fit_status::too_little_limb;
    // The outline of a ringed planet, its shape fixed, is held by the arcs
    // clear of the rings at both poles.
    const double least_coverage = o.start_ra > 0 && o.pa_given && o.flattening_given ? 0.1 : 0.25;
    // Short arcs refused; arcs all around (a frame cropped close to the disk leaves its limb
    // measurable between the sides) fitted.
    const coverage cover = sector_coverage(pts, fit);
    if (cover.fraction < least_coverage && cover.widest_gap > 150)
        return fit_status::too_little_limb;
    // A short arc (a thin crescent) leaves the centre uncertain, and in the blur its edge
    // lies elsewhere than on a full limb: no fit rather than a wrong one.
    if (fit.centre_sigma > 0.08) return fit_status::too_little_limb;
    // Most points lie on the outline: its inliers, and with the Sun's side given those less
    // than a pixel inside it. There the steepest point lies deeper where the light falls off
    // more slowly (towards the cusps), and with little noise the clipping keeps but the arc
    // where it lies alike. (Without the Sun, a disk in phase fitted whole is no disk.)
    const bool sun_given = sun_of(o).known;
    int near = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double d = radial_residual(fit.e, pts[i]);
        near += fit.inlier[i] || (sun_given && d <= 0 && d >= -1);
    }
    if (near < 0.5 * static_cast<double>(pts.size())) return fit_status::not_a_disk;
    return fit_status::ok;
}

}  // namespace

const char* fit_failure_text(fit_status s)
{
    switch (s) {
        case fit_status::ok:
            return "ok";
        case fit_status::no_disk:
            return "no planet disk found in the frame";
        case fit_status::too_little_limb:
            return "too little of the limb is visible to fit";
        case fit_status::not_a_disk:
            return "the bright region's outline is not a disk";
        case fit_status::phase_unknown:
            return "the disk shows a phase, and the Sun's direction is needed to fit its lit side";
    }
    return "unknown";
}

fit_status fit_disk(const frame& f, const fit_options& o, disk_fit& out)
{
    if (f.width < 8 || f.height < 8 ||
        f.rgb.size() != static_cast<std::size_t>(f.width) * f.height * 3)
        return fit_status::no_disk;
    sky_model sky = estimate_sky(f);
    coarse_disk coarse;
    const coarse_status cs = find_coarse_disk(f, sky, o.ithr_given ? o.ithr * 257 : -1, coarse);
    if (cs == coarse_status::no_disk) return fit_status::no_disk;
    if (cs == coarse_status::no_outline && !(o.start_ra > 0)) return fit_status::not_a_disk;
    if (o.start_ra > 0) {
        coarse.circle = {o.start_x, o.start_y, o.start_ra, o.start_rp, o.pa_deg * deg};
        coarse.touches_border = false;
    }
    sun_direction sun = sun_of(o);

    // First pass: a wide window around the rough circle; the consensus circle picks the limb
    // among the terminator, shadows and whatever else the rays crossed.
    const double r0 = coarse.circle.ra;
    profile_plan plan;
    plan.guide = coarse.circle;
    // A given start outline is close: the window stays clear of what lies
    // beyond the limb (a ringed planet's rings).
    plan.half_window = o.start_ra > 0 ? start_window(r0) : 0.12 * r0 + 2 * coarse.grid_step + 24;
    plan.rays = 360;
    plan.contrast = coarse.disk_level;
    const std::vector<limb_point> first =
        lit_side_of(unskipped(find_limb_points(f, sky, plan), o), sun);
    // Too few limb points: the frame's border hides the limb, or the outline is no circle.
    const fit_status scarce =
        coarse.touches_border ? fit_status::too_little_limb : fit_status::not_a_disk;
    if (first.size() < 30) return scarce;
    const std::vector<point2> first_p = positions(first);
    ellipse start;
    const double tol = std::max(1.5, 0.05 * r0);
    // A given start outline (a ringed planet's globe, its shape fixed) is
    // already closer than a circle through the points would be.
    if (o.start_ra > 0) {
        start = coarse.circle;
    } else if (!consensus_circle(first_p, tol, 30, start)) {
        return scarce;
    }
    const chosen_fit fit1 =
        fit_model(first_p, start, outline_shape(o, sun), tol, median_width(first, nullptr));
    if (!fit1.fit.ok) return fit_status::not_a_disk;
    // The limb's width from the points on the outline.
    const double width1 = median_width(first, &fit1.fit.inlier);

    // The sky where it is, now that the limb is near: all the frame outside the outline, a
    // faded border of a stack left out; the limb points next to that border too.
    sky = sky_around(f, fit1.fit.e, 3 * width1 + 6, sky);

    // Second pass: many rays, a narrow window around the first outline.
    plan.guide = fit1.fit.e;
    plan.half_window = 6 + 3.5 * width1;
    const double r1 = std::max(fit1.fit.e.ra, fit1.fit.e.rp);
    plan.rays = std::clamp(static_cast<int>(2 * pi * r1), 720, 2048);
    plan.limb_width = width1;
    plan.across = 1 + 2 * std::clamp(static_cast<int>(pi * r1 / plan.rays), 0, 2);
    plan.keep_profiles = true;
    std::vector<limb_point> seen = unskipped(find_limb_points(f, sky, plan), o);
    std::erase_if(seen, [&](const limb_point& p) {
        return near_faded_edge(sky, f.width, f.height, p.p.x, p.p.y, 3 * width1 + 2);
    });
    const double sky_there = sky_at(sky, fit1.fit.e.x, fit1.fit.e.y);
    std::vector<limb_point> banded = without_thin_bands(seen);
    const std::size_t banded_count = banded.size();
    std::vector<limb_point> second =
        without_dark_strips(lit_side_of(std::move(banded), sun), sky_there, sky.noise);
    // A crescent too thin for its blur shows no limb to fit.
    if (second.size() < 30)
        return banded_count < seen.size() / 2 ? fit_status::too_little_limb : scarce;
    std::vector<point2> second_p = positions(second);
    const double reach = std::max(1.0, 4 * fit1.fit.rms);
    chosen_fit fit2 = fit_model(second_p, fit1.fit.e, outline_shape(o, sun), reach, width1);
    const fit_status checked = outline_checks(fit2, second_p, f, o);
    if (checked != fit_status::ok) return checked;

    const point2 origin = {plan.guide.x, plan.guide.y};
    const double width2 = median_width(second, &fit2.fit.inlier);
    const double blur_start = std::sqrt(std::max(0.09, std::pow(width2 / 2.3548, 2) - 0.25));
    auto edge_of = [&](const chosen_fit& fit, const std::vector<limb_point>& pts,
                       const sun_direction& s, double phase_start) {
        const std::vector<sector_profile> sectors =
            sector_profiles(pts, fit.fit.inlier, fit.fit.e, origin, sky, s, 36, 3 * blur_start + 4);
        return fit_edge_model(sectors, blur_start, phase_start, o.threads);
    };

    // Without the Sun given, a phase shows in the outline (a terminator near the limb pulls
    // the dark side in) or in the light of the limb (bright and sharp towards the Sun, dark
    // where the Sun's light grazes it): the lit side alone is fitted then, or nothing.
    edge_model full;          // the model of a full disk, when it has been fitted
    bool phase_seen = false;  // a phase found in the frame, the Sun not given
    if (!sun.known) {
        // The full disk's edge model and the outline's phase, each alone, at once.
        outline_phase shown;
        sun_direction missing;
        parallel_rows(2, 1, o.threads == 1 ? 1 : 2, [&](int task, int) {
            if (task == 0) {
                full = edge_of(fit2, second, sun, -1);
                return;
            }
            const double r2 = 0.5 * (fit2.fit.e.ra + fit2.fit.e.rp);
            // Rays that meet the frame's border near the limb see too little of the edge to tell.
            std::vector<limb_point> clear = without_dark_strips(seen, sky_there, sky.noise);
            std::erase_if(clear, [&](const limb_point& p) {
                const double m = 3 * width1 + 2;
                return p.p.x < m || p.p.y < m || p.p.x > f.width - 1 - m ||
                       p.p.y > f.height - 1 - m;
            });
            // The halves compared on the outline's own ellipse, fitted free when it is all but
            // round: a disk oblate too little to be fitted so (Mars) differs from a circle by
            // halves. A D of half a limb and a terminator fits an ellipse of more flattening, which
            // would hide it.
            const outline_fit free =
                fit_turning(second_p, fit2.fit.e, outline_model::free, 1, reach);
            const bool nearly_round =
                free.ok && std::min(free.e.ra, free.e.rp) > 0.99 * std::max(free.e.ra, free.e.rp);
            // At most a point a half degree: the halves' medians need no more.
            std::vector<point2> sample;
            const std::size_t every = std::max<std::size_t>(1, clear.size() / 720);
            for (std::size_t i = 0; i < clear.size(); i += every) sample.push_back(clear[i].p);
            shown = phase_in_outline(sample, nearly_round ? free : fit2.fit, width1, 0.4 * r2);
            std::vector<double> angles;
            for (const limb_point& p : seen) angles.push_back(p.angle);
            missing =
                sun_from_missing_limb(angles, plan.rays, fit2.fit.e, f.width, f.height, o.skip_ray);
        });
        // The outline's phase, or the rays without a limb, or the limb's light fitted better
        // in phase. The side the limb is brighter on gives the Sun's direction best when its
        // light differs much around the limb; the outline's when it does not.
        const brighter_side bright = brighter_side_of(full.amplitude);
        if (shown.shows || missing.known) {
            sun = shown.shows ? shown.sun : missing;
            if (full.ok && bright.contrast > 0.5) {
                sun.dx = bright.sun.dx;
                sun.dy = bright.sun.dy;
            }
        } else if (full.ok && bright.contrast > 0.25) {
            const edge_model lit = edge_of(fit2, second, bright.sun, 0.2);
            if (lit.ok && lit.phase > 0.05 && explains_better(lit, full)) {
                sun = bright.sun;
                sun.phase = lit.phase;
            }
        }
        if (sun.known) {
            // A terminator far inside the limb is no danger: the outline's fit leaves it out,
            // and when the lit side alone can't be fitted, the whole outline stands.
            const bool far_inside = shown.shows && shown.depth > 3 * reach;
            std::vector<limb_point> lit = lit_side_of(second, sun);
            std::vector<point2> lit_p = positions(lit);
            const chosen_fit lit_fit =
                lit.size() >= 30
                    ? fit_model(lit_p, fit2.fit.e, outline_shape(o, sun), reach, width1)
                    : chosen_fit{};
            if (lit.size() < 30 || outline_checks(lit_fit, lit_p, f, o) != fit_status::ok) {
                if (!far_inside) return fit_status::phase_unknown;
                sun = {};
            } else {
                second = std::move(lit);
                second_p = std::move(lit_p);
                fit2 = lit_fit;
                phase_seen = true;
            }
        }
    }

    // The edge's model from the mean profiles near the edge, where the law shapes it and the
    // planet's markings have least room.
    ellipse e = fit2.fit.e;
    const double r = 0.5 * (e.ra + e.rp);
    const edge_model model =
        !sun.known && full.ok ? full : edge_of(fit2, second, sun, sun.known ? sun.phase : -1);

    // Third pass: on each ray the limb where the model fits the profile best.
    // A step-like edge (a limb little darkened) has its steepest point a fixed distance inside
    // the limb, and that point is located more closely than a template is matched: the outline
    // through the steepest points moved out by the model's mean limb. A darkened limb falls
    // over several pixels, its steepest point wanders with noise and markings: there the
    // template is matched on each ray; so it is on a phase found in the frame in poor seeing,
    // where the phase the model fitted shapes the light towards the cusps.
    chosen_fit fit3;
    if (model.ok && (model.law.e >= 0.3 || (phase_seen && model.blur > 1.2))) {
        const std::vector<point2> limb =
            limbs_on_rays(second, e, origin, sky, sun, model, std::max(2.0, 4 * fit2.fit.rms));
        ellipse grown = e;
        grown.ra += model.limb;
        grown.rp += model.limb;
        if (limb.size() >= 30)
            fit3 = fit_model(limb, grown, outline_shape(o, sun), std::max(1.0, 4 * fit2.fit.rms),
                             width2);
    }
    if (fit3.fit.ok) {
        e = fit3.fit.e;
    } else {
        const double bias = model.ok ? model.limb : -step_edge_offset(blur_start, r);
        e.ra += bias;
        e.rp = o.flattening_given ? e.ra * (1 - o.flattening) : e.rp + bias;
    }
    const chosen_fit& last = fit3.fit.ok ? fit3 : fit2;
    if (last.pa_fitted && e.rp > e.ra) {
        std::swap(e.ra, e.rp);
        e.pa += pi / 2;
    }
    out.x = e.x;
    out.y = e.y;
    out.ra = e.ra;
    out.rp = e.rp;
    const bool round = e.ra == e.rp && !o.pa_given;
    out.pa_deg = round ? 0.0 : (last.pa_fitted ? normalized_pa_deg(e.pa) : o.pa_deg);
    out.pa_fitted = last.pa_fitted;
    out.sky = sky_at(sky, e.x, e.y) / 257;
    out.rms = last.fit.rms;
    out.edge_points = last.fit.used;
    return fit_status::ok;
}
