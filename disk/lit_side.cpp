// The Sun's side of the disk: the rays it lights, and a terminator read from the outline.
#include "lit_side.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "linear_solve.h"

namespace
{

constexpr double pi = 3.141592653589793;
constexpr double dark_side_margin = 0.15;  // radii past the centre

// A circle through the points by the algebraic fit x^2 + y^2 + d x + e y + f = 0, the points
// more than three deviations off the circle c (the start) left out, and again; false when it
// is degenerate.
bool circle_of(const std::vector<point2>& pts, std::vector<char> use, ellipse& c)
{
    for (int round = 0; round < 3; ++round) {
        std::vector<double> dev;
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (use[i]) dev.push_back(std::fabs(radial_residual(c, pts[i])));
        if (dev.size() < 10) return false;
        std::nth_element(dev.begin(), dev.begin() + static_cast<std::ptrdiff_t>(dev.size() / 2),
                         dev.end());
        const double limit = 3 * 1.4826 * std::max(0.02, dev[dev.size() / 2]);
        for (std::size_t i = 0; i < pts.size(); ++i)
            use[i] = use[i] && std::fabs(radial_residual(c, pts[i])) <= limit;
        std::array<std::array<double, 3>, 3> m{};
        std::array<double, 3> t{};
        int n = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (!use[i]) continue;
            const double x = pts[i].x - c.x, y = pts[i].y - c.y, z = -(x * x + y * y);
            const double f[3] = {x, y, 1};
            for (int a = 0; a < 3; ++a) {
                t[a] += f[a] * z;
                for (int b = 0; b < 3; ++b) m[a][b] += f[a] * f[b];
            }
            ++n;
        }
        std::array<double, 3> x{};
        if (n < 10 || !solve_linear(m, t, 3, x)) return false;
        const double cx = c.x - x[0] / 2, cy = c.y - x[1] / 2;
        const double r2 = x[0] * x[0] / 4 + x[1] * x[1] / 4 - x[2];
        if (!(r2 > 0)) return false;
        c.x = cx;
        c.y = cy;
        c.ra = c.rp = std::sqrt(r2);
    }
    return true;
}

double median_of(std::vector<double> v)
{
    if (v.empty()) return NAN;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// For the Sun towards `angle`: the circle through the lit half, how far inside it the points
// of the dark half lie (their median), and the lit half's own scatter.
struct half_view {
    double inside = NAN, scatter = NAN;
    int lit = 0, dark = 0;
};

half_view view_towards(const std::vector<point2>& pts, const std::vector<double>& angle,
                       const ellipse& start, double sun_angle)
{
    half_view v;
    sun_direction sun;
    sun.known = true;
    sun.dx = std::cos(sun_angle);
    sun.dy = -std::sin(sun_angle);
    std::vector<char> lit(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        lit[i] = on_lit_side(sun, angle[i]);
        v.lit += lit[i];
    }
    // Each half must be seen around most of its arc: a few short arcs (a frame cropped close
    // to the disk) hold no circle.
    constexpr int bins = 36;
    std::array<char, bins> seen_lit{}, seen_dark{};
    for (std::size_t i = 0; i < pts.size(); ++i) {
        double a = std::fmod(angle[i], 2 * pi);
        if (a < 0) a += 2 * pi;
        const int b = std::min(bins - 1, static_cast<int>(a / (2 * pi) * bins));
        (lit[i] ? seen_lit : seen_dark)[b] = 1;
    }
    int n_lit = 0, n_dark = 0;
    for (int b = 0; b < bins; ++b) {
        n_lit += seen_lit[b];
        n_dark += seen_dark[b];
    }
    // the lit half spans about 200 degrees, the dark half 160
    if (n_lit < 0.6 * 20 || n_dark < 0.6 * 16) return v;
    ellipse c = start;
    if (v.lit < 20 || !circle_of(pts, lit, c)) return v;
    std::vector<double> in, off;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double r = radial_residual(c, pts[i]);
        if (lit[i]) {
            off.push_back(std::fabs(r));
        } else {
            in.push_back(-r);
        }
    }
    v.dark = static_cast<int>(in.size());
    if (v.dark < 20) return v;
    v.inside = median_of(in);
    v.scatter = 1.4826 * median_of(off);
    return v;
}

}  // namespace

double toward_sun(const sun_direction& sun, double angle)
{
    return std::cos(angle) * sun.dx - std::sin(angle) * sun.dy;
}

bool on_lit_side(const sun_direction& sun, double angle)
{
    return !sun.known || toward_sun(sun, angle) >= -dark_side_margin;
}

std::vector<limb_point> lit_side_of(std::vector<limb_point> pts, const sun_direction& sun)
{
    std::erase_if(pts, [&](const limb_point& p) { return !on_lit_side(sun, p.angle); });
    return pts;
}

outline_phase phase_in_outline(const std::vector<point2>& pts, const outline_fit& f, double width,
                               double farthest)
{
    outline_phase out;
    // An oblate outline stretched along its polar axis into a circle: the halves of an
    // ellipse are alike.
    const double stretch = f.e.ra / f.e.rp, c = std::cos(f.e.pa), s = std::sin(f.e.pa);
    std::vector<point2> near;
    std::vector<double> angle;
    for (const point2& p : pts) {
        if (!(std::fabs(radial_residual(f.e, p)) < farthest)) continue;
        const double dx = p.x - f.e.x, dy = p.y - f.e.y;
        const double east = dx * c - dy * s, north = (-dx * s - dy * c) * stretch;
        const point2 q = {f.e.x + east * c - north * s, f.e.y - east * s - north * c};
        near.push_back(q);
        angle.push_back(std::atan2(f.e.y - q.y, q.x - f.e.x));
    }
    if (near.size() < 60) return out;
    ellipse round = f.e;
    round.rp = round.ra;
    // Of the directions whose dark half lies inside the lit half's circle, the one whose lit
    // half lies closest on a circle: seen the other way round, the terminator is no circle.
    constexpr int directions = 72;
    std::array<double, directions> inside, scatter;
    int best = -1;
    for (int k = 0; k < directions; ++k) {
        const half_view v = view_towards(near, angle, round, 2 * pi * k / directions);
        inside[k] = v.inside;
        scatter[k] = v.scatter;
        if (!(v.inside > 0.3)) continue;
        if (best < 0 || scatter[k] < scatter[best]) best = k;
    }
    if (best < 0) return out;
    // The direction between the best and its neighbours, by a parabola through their scatter.
    const double left = scatter[(best + directions - 1) % directions];
    const double right = scatter[(best + 1) % directions], mid = scatter[best];
    double shift = 0;
    if (std::isfinite(left) && std::isfinite(right) && left - 2 * mid + right > 0)
        shift = std::clamp(0.5 * (left - right) / (left - 2 * mid + right), -0.5, 0.5);
    const double sun_angle = 2 * pi * (best + shift) / directions;
    const half_view v = view_towards(near, angle, round, sun_angle);
    if (!std::isfinite(v.inside)) return out;
    // The median of the dark half's points, counted one every `width` px along the limb.
    const double radius = 0.5 * (f.e.ra + f.e.rp);
    const double independent = std::max(4.0, pi * radius / std::max(1.0, width));
    const double noise = 1.25 * v.scatter / std::sqrt(std::min<double>(v.dark, independent));
    out.depth = v.inside;
    out.sun.known = true;
    out.sun.dx = std::cos(sun_angle);
    out.sun.dy = -std::sin(sun_angle);
    // The dark half's middle lies about twice as deep as its median point.
    out.sun.phase = std::acos(std::clamp(1 - 2 * v.inside / radius, -1.0, 1.0));
    out.shows = v.inside > std::max(0.6, 6 * noise);
    return out;
}

brighter_side brighter_side_of(const std::vector<double>& amplitude)
{
    brighter_side b;
    const int count = static_cast<int>(amplitude.size());
    double n = 0, mean = 0, c = 0, s = 0;
    for (int k = 0; k < count; ++k) {
        if (!std::isfinite(amplitude[k])) continue;
        const double a = 2 * pi * (k + 0.5) / count;
        n += 1;
        mean += amplitude[k];
        c += amplitude[k] * std::cos(a);
        s += amplitude[k] * std::sin(a);
    }
    if (n < 6 || !(mean > 0)) return b;
    mean /= n;
    const double angle = std::atan2(s, c);
    b.sun.known = true;
    b.sun.dx = std::cos(angle);
    b.sun.dy = -std::sin(angle);
    b.contrast = 2 * std::hypot(c, s) / n / mean;
    return b;
}

sun_direction sun_from_missing_limb(const std::vector<double>& angles, int rays,
                                    const ellipse& outline, int width, int height,
                                    const std::function<bool(double angle)>& skip)
{
    sun_direction sun;
    constexpr int sectors = 36;
    std::array<int, sectors> expected{}, found{};
    for (int i = 0; i < rays; ++i) {
        const double a = 2 * pi * (i + 0.5) / rays;
        const double ux = std::cos(a), uy = -std::sin(a), r = outline_distance(outline, ux, uy);
        const double x = outline.x + r * ux, y = outline.y + r * uy;
        constexpr double border = 10;  // px: rays this close to the frame's edge may find none
        if (x < border || y < border || x > width - 1 - border || y > height - 1 - border) continue;
        if (skip && skip(a)) continue;
        ++expected[std::min(sectors - 1, static_cast<int>(a / (2 * pi) * sectors))];
    }
    for (double a : angles) {
        a = std::fmod(a, 2 * pi);
        if (a < 0) a += 2 * pi;
        ++found[std::min(sectors - 1, static_cast<int>(a / (2 * pi) * sectors))];
    }
    // Sectors whose rays mostly found no limb; the longest run of them, around the circle.
    std::array<char, sectors> empty{};
    int seen = 0;
    for (int k = 0; k < sectors; ++k) {
        empty[k] = expected[k] > 0 && found[k] < 0.2 * expected[k];
        seen += expected[k] > 0;
    }
    if (seen < 0.75 * sectors) return sun;
    int best_len = 0, best_end = -1, run = 0;
    for (int k = 0; k < 2 * sectors; ++k) {
        run = empty[k % sectors] ? run + 1 : 0;
        if (run > best_len && run <= sectors) {
            best_len = run;
            best_end = k;
        }
    }
    if (best_len * 360 / sectors < 60 || best_len * 360 / sectors > 240) return sun;
    // The rest of the limb found: a limb too faint to be found all around (strongly darkened,
    // blurred, small) leaves gaps everywhere, and its longest is no phase.
    int other_gaps = 0;
    for (int k = 0; k < sectors; ++k) {
        const int behind = (best_end - k + 2 * sectors) % sectors;  // sectors back from the end
        if (behind >= best_len) other_gaps += empty[k];
    }
    if (other_gaps > std::max(2.0, 0.2 * (seen - best_len))) return sun;
    const double middle = 2 * pi * (best_end + 1 - 0.5 * best_len) / sectors;
    sun.known = true;
    sun.dx = -std::cos(middle);
    sun.dy = std::sin(middle);
    sun.phase = 0.5;  // a start only
    return sun;
}
