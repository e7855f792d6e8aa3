// Least-squares fits of the planet's outline: Levenberg-Marquardt on radial residuals, clipping,
// and the consensus search for a first circle.
#include "limb_ellipse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "linear_solve.h"

namespace
{

constexpr int max_params = 5;
using vec = std::array<double, max_params>;
using mat = std::array<vec, max_params>;

int param_count(outline_model m)
{
    switch (m) {
        case outline_model::circle:
            return 3;
        case outline_model::fixed_shape:
            return 3;
        case outline_model::fixed_ratio:
            return 4;
        case outline_model::fixed_pa:
            return 4;
        case outline_model::free:
            return 5;
    }
    return 3;
}

vec params_of(const ellipse& e, outline_model m)
{
    vec p{e.x, e.y, e.ra, 0, 0};
    if (m == outline_model::fixed_ratio) p[3] = e.pa;
    if (m == outline_model::fixed_pa || m == outline_model::free) p[3] = e.rp;
    if (m == outline_model::free) p[4] = e.pa;
    return p;
}

ellipse ellipse_of(const vec& p, const ellipse& start, outline_model m)
{
    ellipse e = start;
    e.x = p[0];
    e.y = p[1];
    e.ra = p[2];
    const double ratio = start.rp / start.ra;
    switch (m) {
        case outline_model::circle:
            e.rp = p[2];
            break;
        case outline_model::fixed_shape:
            e.rp = p[2] * ratio;
            break;
        case outline_model::fixed_ratio:
            e.rp = p[2] * ratio;
            e.pa = p[3];
            break;
        case outline_model::fixed_pa:
            e.rp = p[3];
            break;
        case outline_model::free:
            e.rp = p[3];
            e.pa = p[4];
            break;
    }
    return e;
}

bool solve(const mat& a, const vec& b, int n, vec& x)
{
    return solve_linear(a, b, static_cast<std::size_t>(n), x);
}

// An ellipse ready for many residuals: its trigonometry worked out once.
struct prepared {
    double x, y, c, s, ira, irp, ra;
    bool round;
};

prepared prepare(const ellipse& e)
{
    return {e.x, e.y, std::cos(e.pa), std::sin(e.pa), 1 / e.ra, 1 / e.rp, e.ra, e.ra == e.rp};
}

double residual_of(const prepared& e, const point2& p)
{
    const double dx = p.x - e.x, dy = p.y - e.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (e.round) return d - e.ra;
    const double u = (dx * e.c - dy * e.s) * e.ira, v = (-dx * e.s - dy * e.c) * e.irp;
    const double rho = std::sqrt(u * u + v * v);
    return rho > 0 ? d - d / rho : -e.ra;
}

struct normal_eq {
    mat jtj{};
    vec jtr{};
    double ss = 0;
    int count = 0;
};

// The normal equations at p, the derivatives by central differences; one pass over the points,
// the ellipses a step away on either side of p in each parameter prepared once.
normal_eq accumulate(const std::vector<point2>& pts, const std::vector<char>& use, const vec& p,
                     const ellipse& start, outline_model m)
{
    const int n = param_count(m);
    const prepared at = prepare(ellipse_of(p, start, m));
    std::array<prepared, max_params> hi{}, lo{};
    vec twice_h{};
    for (int k = 0; k < n; ++k) {
        const bool angle = k == 4 || (k == 3 && m == outline_model::fixed_ratio);
        const double h = angle ? 1e-6 : 1e-4;
        vec a = p, b = p;
        a[k] += h;
        b[k] -= h;
        hi[k] = prepare(ellipse_of(a, start, m));
        lo[k] = prepare(ellipse_of(b, start, m));
        twice_h[k] = 2 * h;
    }
    normal_eq q;
    vec grad{};
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!use[i]) continue;
        const double r = residual_of(at, pts[i]);
        for (int k = 0; k < n; ++k)
            grad[k] = (residual_of(hi[k], pts[i]) - residual_of(lo[k], pts[i])) / twice_h[k];
        for (int a = 0; a < n; ++a) {
            for (int b = a; b < n; ++b) q.jtj[a][b] += grad[a] * grad[b];
            q.jtr[a] += grad[a] * r;
        }
        q.ss += r * r;
        ++q.count;
    }
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < a; ++b) q.jtj[a][b] = q.jtj[b][a];
    return q;
}

double sum_squares(const std::vector<point2>& pts, const std::vector<char>& use, const ellipse& e)
{
    const prepared q = prepare(e);
    double ss = 0;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (use[i]) {
            const double r = residual_of(q, pts[i]);
            ss += r * r;
        }
    return ss;
}

bool usable(const ellipse& e)
{
    return std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.pa) && e.ra > 0 &&
           e.rp > 0 && std::isfinite(e.ra) && std::isfinite(e.rp);
}

// Levenberg-Marquardt on the points in use.
ellipse least_squares(const std::vector<point2>& pts, const std::vector<char>& use,
                      const ellipse& start, outline_model m)
{
    const int n = param_count(m);
    vec p = params_of(start, m);
    ellipse best = start;
    double best_ss = sum_squares(pts, use, best);
    double lambda = 1e-3;
    for (int iter = 0; iter < 40; ++iter) {
        const normal_eq q = accumulate(pts, use, p, start, m);
        if (q.count < n) break;
        bool improved = false;
        for (int tries = 0; tries < 8 && !improved; ++tries) {
            mat a = q.jtj;
            vec b{};
            for (int k = 0; k < n; ++k) {
                a[k][k] += lambda * (q.jtj[k][k] > 0 ? q.jtj[k][k] : 1.0);
                b[k] = -q.jtr[k];
            }
            vec step{};
            if (!solve(a, b, n, step)) {
                lambda *= 10;
                continue;
            }
            vec trial = p;
            for (int k = 0; k < n; ++k) trial[k] += step[k];
            const ellipse e = ellipse_of(trial, start, m);
            const double ss = usable(e) ? sum_squares(pts, use, e) : INFINITY;
            if (ss <= best_ss) {
                const double gain = best_ss - ss;
                p = trial;
                best = e;
                best_ss = ss;
                lambda = std::max(lambda * 0.3, 1e-9);
                improved = true;
                if (gain <= 1e-12 * (1 + ss)) return best;
            } else {
                lambda *= 10;
            }
        }
        if (!improved) break;
    }
    return best;
}

double median_of(std::vector<double> v)
{
    if (v.empty()) return 0;
    const std::size_t k = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

// Standard errors of rp/ra and pa from the inverse of the normal matrix.
void standard_errors(const std::vector<point2>& pts, outline_fit& f, outline_model m)
{
    const int n = param_count(m);
    const vec p = params_of(f.e, m);
    const normal_eq q = accumulate(pts, f.inlier, p, f.e, m);
    if (q.count <= n) return;
    const double s2 = q.ss / (q.count - n);
    mat inv{};
    for (int c = 0; c < n; ++c) {
        vec unit{};
        unit[c] = 1;
        vec col{};
        if (!solve(q.jtj, unit, n, col)) return;
        for (int r = 0; r < n; ++r) inv[r][c] = col[r];
    }
    if (m == outline_model::fixed_pa || m == outline_model::free) {
        // ratio = rp / ra: gradient (-rp/ra^2, 1/ra) in (ra, rp)
        const double ga = -f.e.rp / (f.e.ra * f.e.ra), gp = 1 / f.e.ra;
        const double var = ga * ga * inv[2][2] + 2 * ga * gp * inv[2][3] + gp * gp * inv[3][3];
        f.ratio_sigma = std::sqrt(std::max(0.0, var * s2));
    }
    // the larger eigenvalue of the centre's 2 x 2 covariance
    const double half_trace = 0.5 * (inv[0][0] + inv[1][1]);
    const double spread = std::hypot(0.5 * (inv[0][0] - inv[1][1]), inv[0][1]);
    f.centre_sigma = std::sqrt(std::max(0.0, (half_trace + spread) * s2));
    if (m == outline_model::free) f.pa_sigma = std::sqrt(std::max(0.0, inv[4][4] * s2));
    if (m == outline_model::fixed_ratio) f.pa_sigma = std::sqrt(std::max(0.0, inv[3][3] * s2));
}

}  // namespace

double outline_distance(const ellipse& e, double dx, double dy)
{
    const double c = std::cos(e.pa), s = std::sin(e.pa);
    const double east = dx * c - dy * s;
    const double north = -dx * s - dy * c;
    const double len = std::hypot(dx, dy);
    if (!(len > 0)) return e.ra;
    const double u = east / (len * e.ra), v = north / (len * e.rp);
    return 1 / std::sqrt(u * u + v * v);
}

double radial_residual(const ellipse& e, const point2& p)
{
    return residual_of(prepare(e), p);
}

outline_fit fit_outline(const std::vector<point2>& pts, const ellipse& start, outline_model m,
                        double reach)
{
    outline_fit f;
    f.e = start;
    f.inlier.assign(pts.size(), 0);
    for (std::size_t i = 0; i < pts.size(); ++i)
        f.inlier[i] = std::fabs(radial_residual(start, pts[i])) <= reach;
    const int n = param_count(m);
    std::vector<double> res(pts.size());
    for (int round = 0; round < 15; ++round) {
        int count = 0;
        for (char c : f.inlier) count += c;
        if (count <= n + 2) return f;
        f.e = least_squares(pts, f.inlier, f.e, m);
        const prepared q = prepare(f.e);
        for (std::size_t i = 0; i < pts.size(); ++i) res[i] = residual_of(q, pts[i]);
        std::vector<double> in;
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (f.inlier[i]) in.push_back(res[i]);
        const double med = median_of(in);
        for (double& v : in) v = std::fabs(v - med);
        const double sigma = std::max(0.02, 1.4826 * median_of(in));
        bool changed = false;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const char keep = res[i] - med >= -2 * sigma && res[i] - med <= 3 * sigma;
            changed = changed || keep != f.inlier[i];
            f.inlier[i] = keep;
        }
        if (!changed) break;
    }
    double ss = 0;
    f.used = 0;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (f.inlier[i]) {
            const double r = radial_residual(f.e, pts[i]);
            ss += r * r;
            ++f.used;
        }
    if (f.used <= n + 2 || !usable(f.e)) return f;
    f.rms = std::sqrt(ss / f.used);
    standard_errors(pts, f, m);
    f.ok = true;
    return f;
}

namespace
{

bool circle_through(const point2& a, const point2& b, const point2& c, ellipse& e)
{
    const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
    const double d = 2 * (bx * cy - by * cx);
    if (!(std::fabs(d) > 1e-9)) return false;
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
    e.x = a.x + ux;
    e.y = a.y + uy;
    e.ra = e.rp = std::hypot(ux, uy);
    e.pa = 0;
    return std::isfinite(e.ra);
}

}  // namespace

bool consensus_circle(const std::vector<point2>& pts, double tolerance, int min_points,
                      ellipse& out)
{
    const std::size_t n = pts.size();
    if (n < 3) return false;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state, n]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>((state >> 33) % n);
    };
    int best_count = 0;
    double best_spread = INFINITY;
    ellipse best;
    for (int trial = 0; trial < 500; ++trial) {
        const std::size_t i = next(), j = next(), k = next();
        if (i == j || j == k || i == k) continue;
        ellipse e;
        if (!circle_through(pts[i], pts[j], pts[k], e)) continue;
        int count = 0;
        double spread = 0;
        for (const point2& p : pts) {
            const double dx = p.x - e.x, dy = p.y - e.y;
            const double r = std::fabs(std::sqrt(dx * dx + dy * dy) - e.ra);
            if (r <= tolerance) {
                ++count;
                spread += r;
            }
        }
        if (count > best_count || (count == best_count && spread < best_spread)) {
            best_count = count;
            best_spread = spread;
            best = e;
        }
    }
    if (best_count < min_points) return false;
    std::vector<char> use(n);
    for (std::size_t i = 0; i < n; ++i)
        use[i] = std::fabs(radial_residual(best, pts[i])) <= tolerance;
    out = least_squares(pts, use, best, outline_model::circle);
    return true;
}
