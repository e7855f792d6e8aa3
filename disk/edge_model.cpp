// The model limb: a brightness law near the edge, lit from the Sun's side and blurred by a
// Gaussian; its fit to the sectors' mean profiles (Levenberg-Marquardt) and to single rays.
#include "edge_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "edge_locator.h"
#include "linear_solve.h"
#include "parallel_rows.h"

namespace
{

constexpr double pi = 3.141592653589793;

// The law's light in cells of `cell` px of depth, each cell's mass at the two lattice points
// around its centroid (so that the mass and its first moment are kept): mass[k] at k * cell
// px inside the limb. The depth runs to `depth`, at most to the disk's centre.
std::vector<double> law_on_lattice(const limb_law& law, const sun_side& sun, double radius,
                                   double depth, double cell)
{
    depth = std::min(depth, radius);
    const int cells = std::max(1, static_cast<int>(std::ceil(depth / cell)));
    std::vector<double> mass(cells + 2, 0.0);
    // Gauss-Legendre in s = sqrt(depth), where mu ~ sqrt(2 depth / r) makes the law smooth.
    constexpr double node = 0.7745966692414834, w_side = 5.0 / 9, w_mid = 8.0 / 9;
    for (int k = 0; k < cells; ++k) {
        const double sa = std::sqrt(k * cell), sb = std::sqrt(std::min((k + 1) * cell, depth));
        const double mid = 0.5 * (sa + sb), half = 0.5 * (sb - sa);
        double m = 0, moment = 0;
        for (int q = -1; q <= 1; ++q) {
            const double s = mid + q * node * half, d = s * s;
            const double f = limb_brightness(law, sun, d, radius) * 2 * s;
            const double w = q == 0 ? w_mid : w_side;
            m += w * f;
            moment += w * f * d;
        }
        m *= half;
        moment *= half;
        if (!(m > 0)) continue;
        const double at = std::clamp(moment / m / cell, static_cast<double>(k), k + 1.0);
        const int i = std::min(static_cast<int>(at), k);
        const double frac = at - i;
        mass[i] += m * (1 - frac);
        mass[i + 1] += m * frac;
    }
    return mass;
}

double median_of(std::vector<double> v)
{
    if (v.empty()) return NAN;
    const std::size_t k = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

// The profile's slope at x, by central differences over a lattice cell.
double slope_at(const edge_template& p, double x)
{
    return (p.at(x + 0.5 * p.cell) - p.at(x - 0.5 * p.cell)) / p.cell;
}

// The unknowns of the fit. Shared: blur, e, j, a, the phase and the part of the sky's light
// the disk hides. Each sector's own: the amplitude, the limb (px outwards from the outline)
// and an offset for what the sky's plane leaves there. A sector's profile is
//   amplitude P(u - limb) - covered sky Q(u - limb) + offset,
// P the blurred law as the sector sees the Sun, Q a blurred step.
constexpr int shared = 6, own = 3;
enum { p_blur, p_e, p_j, p_a, p_phase, p_covered };

struct unknowns {
    std::array<double, shared> s{};
    std::vector<double> own;
    limb_law law() const { return {s[p_e], s[p_j], s[p_a]}; }
};

void keep_in_bounds(unknowns& u)
{
    u.s[p_blur] = std::clamp(u.s[p_blur], 0.2, 20.0);
    u.s[p_e] = std::clamp(u.s[p_e], -0.9, 3.0);
    u.s[p_j] = std::clamp(u.s[p_j], 0.0, 1.0);
    u.s[p_a] = std::clamp(u.s[p_a], 0.0, 2.0);
    u.s[p_phase] = std::clamp(u.s[p_phase], 0.0, 3.0);
    // each sector's limb within a few blurs of its outline
    for (std::size_t k = 1; k < u.own.size(); k += own)
        u.own[k] = std::clamp(u.own[k], -10 - 4 * u.s[p_blur], 20 + 6 * u.s[p_blur]);
}

struct fit_data {
    const std::vector<sector_profile>& sectors;
    std::vector<int> index;  // the sectors in use
    double radius = 0;
    double u_lo = 0, u_hi = 0;        // the samples' span
    std::array<bool, shared> free{};  // which shared unknowns the fit may change
    double cell = 0;  // of the templates' lattice, the same for all (smooth derivatives)
    int threads = 1;  // that find the sectors' starts
};

// The templates of every sector in use: one for all of a full disk, one each in phase.
struct model_set {
    std::vector<edge_template> law;
    edge_template step;
    std::vector<int> of;  // template of each sector in use
};

model_set models_for(const fit_data& d, const unknowns& u, const std::array<double, shared>& s)
{
    double l_lo = 0, l_hi = 0;
    for (std::size_t k = 0; k < d.index.size(); ++k) {
        l_lo = std::min(l_lo, u.own[own * k + 1]);
        l_hi = std::max(l_hi, u.own[own * k + 1]);
    }
    const double x_lo = d.u_lo - l_hi - 2, x_hi = d.u_hi - l_lo + 2;
    const limb_law law = {s[p_e], s[p_j], s[p_a]};
    model_set m;
    m.step = blurred_law({0, 1, 0}, {}, s[p_blur], d.radius, x_lo, x_hi, d.cell);
    m.of.assign(d.index.size(), 0);
    if (!(s[p_phase] > 0)) {
        m.law.push_back(blurred_law(law, {}, s[p_blur], d.radius, x_lo, x_hi, d.cell));
        return m;
    }
    // Sectors as far from the Sun on either side of it see the same law: one template each.
    std::vector<double> towards;
    for (std::size_t k = 0; k < d.index.size(); ++k) {
        const double t = d.sectors[d.index[k]].toward;
        std::size_t i = 0;
        while (i < towards.size() && std::fabs(towards[i] - t) > 1e-3) ++i;
        if (i == towards.size()) {
            towards.push_back(t);
            m.law.push_back(
                blurred_law(law, {t, s[p_phase]}, s[p_blur], d.radius, x_lo, x_hi, d.cell));
        }
        m.of[k] = static_cast<int>(i);
    }
    return m;
}

// One sector's sum of squared residuals and the number of samples.
double sector_ss(const fit_data& d, const unknowns& u, const model_set& t, std::size_t k, int& n)
{
    const sector_profile& s = d.sectors[d.index[k]];
    const edge_template& p = t.law[t.of[k]];
    const double a = u.own[own * k], limb = u.own[own * k + 1], c = u.own[own * k + 2];
    const double hidden = u.s[p_covered] * s.sky;
    double ss = 0;
    n = 0;
    for (std::size_t i = 0; i < s.mean.size(); ++i) {
        if (!std::isfinite(s.mean[i])) continue;
        const double x = s.first + i * profile_step - limb;
        const double r = s.mean[i] - a * p.at(x) + hidden * t.step.at(x) - c;
        ss += r * r;
        ++n;
    }
    return ss;
}

// Sum of squares of the residuals, each sector's mean weighing as many rays as it has.
double cost_of(const fit_data& d, const unknowns& u)
{
    const model_set t = models_for(d, u, u.s);
    double cost = 0;
    for (std::size_t k = 0; k < d.index.size(); ++k) {
        int n = 0;
        cost += sector_ss(d, u, t, k, n) * d.sectors[d.index[k]].rays;
    }
    return cost;
}

// The same over the samples outside x_from px from the limb: the tail of the edge.
double tail_cost(const fit_data& d, const unknowns& u, double x_from)
{
    const model_set t = models_for(d, u, u.s);
    double cost = 0;
    for (std::size_t k = 0; k < d.index.size(); ++k) {
        const sector_profile& s = d.sectors[d.index[k]];
        const edge_template& p = t.law[t.of[k]];
        const double a = u.own[own * k], limb = u.own[own * k + 1], c = u.own[own * k + 2];
        for (std::size_t i = 0; i < s.mean.size(); ++i) {
            const double x = s.first + i * profile_step - limb;
            if (!std::isfinite(s.mean[i]) || x < x_from) continue;
            const double r = s.mean[i] - a * p.at(x) + u.s[p_covered] * s.sky * t.step.at(x) - c;
            cost += r * r * s.rays;
        }
    }
    return cost;
}

// One sector's misfit: RMS residual over its amplitude.
double sector_misfit(const fit_data& d, const unknowns& u, const model_set& t, std::size_t k)
{
    int n = 0;
    const double ss = sector_ss(d, u, t, k, n);
    const double a = u.own[own * k];
    return n > 0 && a > 0 ? std::sqrt(ss / n) / a : INFINITY;
}

// The normal equations by blocks: the shared unknowns', each sector's own, and between.
using shared_mat = std::array<std::array<double, shared>, shared>;
using own_mat = std::array<std::array<double, own>, own>;

struct normal_blocks {
    shared_mat ss{};
    std::array<double, shared> bs{};
    std::vector<std::array<std::array<double, own>, shared>> so;  // shared x own, per sector
    std::vector<own_mat> oo;
    std::vector<std::array<double, own>> bo;
};

// The damped step: the sectors' own unknowns eliminated (each a 3 x 3 block), the shared ones
// solved from the reduced system, then each sector's from them. False when singular.
bool damped_step(const normal_blocks& q, const std::array<bool, shared>& free, double lambda,
                 std::array<double, shared>& ds, std::vector<std::array<double, own>>& dk)
{
    const std::size_t m = q.oo.size();
    shared_mat red = q.ss;
    std::array<double, shared> rhs = q.bs;
    for (int a = 0; a < shared; ++a) red[a][a] += lambda * (q.ss[a][a] > 0 ? q.ss[a][a] : 1);
    std::vector<own_mat> inv_so(m);  // H_kk^-1 H_ks, own x shared, stored by columns in rows
    std::vector<std::array<double, own>> inv_b(m);
    std::vector<std::array<std::array<double, shared>, own>> kso(m);
    for (std::size_t k = 0; k < m; ++k) {
        own_mat h = q.oo[k];
        for (int a = 0; a < own; ++a) h[a][a] += lambda * (q.oo[k][a][a] > 0 ? q.oo[k][a][a] : 1);
        if (!solve_linear(h, q.bo[k], own, inv_b[k])) return false;
        for (int c = 0; c < shared; ++c) {
            std::array<double, own> col{}, x{};
            for (int a = 0; a < own; ++a) col[a] = q.so[k][c][a];
            if (!solve_linear(h, col, own, x)) return false;
            for (int a = 0; a < own; ++a) kso[k][a][c] = x[a];
        }
        for (int a = 0; a < shared; ++a) {
            for (int b = 0; b < shared; ++b) {
                double t = 0;
                for (int c = 0; c < own; ++c) t += q.so[k][a][c] * kso[k][c][b];
                red[a][b] -= t;
            }
            double t = 0;
            for (int c = 0; c < own; ++c) t += q.so[k][a][c] * inv_b[k][c];
            rhs[a] -= t;
        }
    }
    for (int a = 0; a < shared; ++a) {
        if (free[a]) continue;
        for (int b = 0; b < shared; ++b) red[a][b] = red[b][a] = 0;
        red[a][a] = 1;
        rhs[a] = 0;
    }
    if (!solve_linear(red, rhs, shared, ds)) return false;
    for (double v : ds)
        if (!std::isfinite(v)) return false;
    dk.assign(m, {});
    for (std::size_t k = 0; k < m; ++k)
        for (int a = 0; a < own; ++a) {
            double t = inv_b[k][a];
            for (int c = 0; c < shared; ++c) t -= kso[k][a][c] * ds[c];
            dk[k][a] = t;
            if (!std::isfinite(t)) return false;
        }
    return true;
}

// Levenberg-Marquardt on all unknowns; the derivatives by the shared ones from templates a
// small step away.
void least_squares(const fit_data& d, unknowns& u, int iterations)
{
    const std::size_t m = d.index.size();
    double cost = cost_of(d, u);
    double lambda = 1e-3;
    for (int it = 0; it < iterations; ++it) {
        const model_set t = models_for(d, u, u.s);
        std::array<double, shared> h{};
        std::array<model_set, shared> moved;
        for (int q = 0; q < p_covered; ++q) {
            if (!d.free[q]) continue;
            h[q] = q == p_blur ? 1e-3 * u.s[p_blur] : 1e-3;
            std::array<double, shared> s = u.s;
            s[q] += h[q];
            moved[q] = models_for(d, u, s);
        }
        normal_blocks nb;
        nb.so.assign(m, {});
        nb.oo.assign(m, {});
        nb.bo.assign(m, {});
        for (std::size_t k = 0; k < m; ++k) {
            const sector_profile& s = d.sectors[d.index[k]];
            const edge_template& p = t.law[t.of[k]];
            const double a = u.own[own * k], limb = u.own[own * k + 1], c = u.own[own * k + 2];
            const double hidden = u.s[p_covered] * s.sky;
            const double w = s.rays;
            for (std::size_t i = 0; i < s.mean.size(); ++i) {
                if (!std::isfinite(s.mean[i])) continue;
                const double x = s.first + i * profile_step - limb;
                const double pv = p.at(x), qv = t.step.at(x);
                const double r = s.mean[i] - a * pv + hidden * qv - c;
                // the model's derivatives (the residual's with the sign turned)
                std::array<double, shared> gs{};
                for (int q = 0; q < p_covered; ++q) {
                    if (!d.free[q]) continue;
                    const model_set& mv = moved[q];
                    gs[q] =
                        (a * (mv.law[mv.of[k]].at(x) - pv) - hidden * (mv.step.at(x) - qv)) / h[q];
                }
                if (d.free[p_covered]) gs[p_covered] = -s.sky * qv;
                const std::array<double, own> go = {
                    pv, -(a * slope_at(p, x) - hidden * slope_at(t.step, x)), 1};
                for (int a1 = 0; a1 < shared; ++a1) {
                    if (gs[a1] == 0) continue;
                    nb.bs[a1] += w * gs[a1] * r;
                    for (int a2 = 0; a2 < shared; ++a2) nb.ss[a1][a2] += w * gs[a1] * gs[a2];
                    for (int a2 = 0; a2 < own; ++a2) nb.so[k][a1][a2] += w * gs[a1] * go[a2];
                }
                for (int a1 = 0; a1 < own; ++a1) {
                    nb.bo[k][a1] += w * go[a1] * r;
                    for (int a2 = 0; a2 < own; ++a2) nb.oo[k][a1][a2] += w * go[a1] * go[a2];
                }
            }
        }
        bool improved = false;
        for (int tries = 0; tries < 10 && !improved; ++tries) {
            std::array<double, shared> ds{};
            std::vector<std::array<double, own>> dk;
            if (!damped_step(nb, d.free, lambda, ds, dk)) {
                lambda *= 10;
                continue;
            }
            unknowns t2 = u;
            for (int q = 0; q < shared; ++q) t2.s[q] += ds[q];
            for (std::size_t k = 0; k < m; ++k)
                for (int a = 0; a < own; ++a) t2.own[own * k + a] += dk[k][a];
            keep_in_bounds(t2);
            const double c2 = cost_of(d, t2);
            if (c2 <= cost) {
                const double gain = cost - c2;
                u = t2;
                cost = c2;
                lambda = std::max(lambda * 0.3, 1e-9);
                improved = true;
                if (gain <= 1e-4 * cost) return;
            } else {
                lambda *= 10;
            }
        }
        if (!improved) return;
    }
}

// The start: each sector's amplitude and limb where a middling law's model lies closest.
unknowns start_of(const fit_data& d, double blur_start, double phase, double covered)
{
    unknowns u;
    u.s = {std::max(0.3, blur_start), 0.5, 0.7, 0.5, phase, covered};
    u.own.assign(own * d.index.size(), 0.0);
    const edge_template q =
        blurred_law({0, 1, 0}, {}, u.s[p_blur], d.radius, d.u_lo - 12, d.u_hi + 4);
    // Each sector alone, a few to a thread.
    const int sectors = static_cast<int>(d.index.size());
    parallel_rows(sectors, 4, d.threads, [&](int first, int end) {
        for (int k = first; k < end; ++k) {
            const sector_profile& s = d.sectors[d.index[k]];
            const edge_template p = blurred_law(u.law(), {s.toward, phase}, u.s[p_blur], d.radius,
                                                d.u_lo - 12, d.u_hi + 4);
            double best = INFINITY;
            for (double limb = -2; limb <= 10; limb += 0.25) {
                double mp = 0, pp = 0, mm = 0;
                for (std::size_t i = 0; i < s.mean.size(); ++i) {
                    if (!std::isfinite(s.mean[i])) continue;
                    const double x = s.first + i * profile_step - limb;
                    const double y = s.mean[i] + covered * s.sky * q.at(x), m = p.at(x);
                    mp += y * m;
                    pp += m * m;
                    mm += y * y;
                }
                const double ss = pp > 0 ? mm - mp * mp / pp : mm;
                if (ss < best) {
                    best = ss;
                    u.own[own * k] = pp > 0 ? mp / pp : 0;
                    u.own[own * k + 1] = limb;
                }
            }
        }
    });
    return u;
}

// The fit from a start; sectors the common law fits far worse than the rest are then left out
// and the fit repeated.
void fit_from(fit_data& d, unknowns& u)
{
    least_squares(d, u, 30);
    const model_set t = models_for(d, u, u.s);
    std::vector<double> misfit(d.index.size());
    for (std::size_t k = 0; k < d.index.size(); ++k) misfit[k] = sector_misfit(d, u, t, k);
    const double typical = median_of(misfit);
    std::vector<int> kept;
    std::vector<double> kept_own;
    for (std::size_t k = 0; k < d.index.size(); ++k) {
        if (!(misfit[k] <= 3 * typical)) continue;
        kept.push_back(d.index[k]);
        for (int i = 0; i < own; ++i) kept_own.push_back(u.own[own * k + i]);
    }
    if (kept.size() >= 3 && kept.size() < d.index.size()) {
        d.index = kept;
        u.own = kept_own;
        least_squares(d, u, 20);
    }
}

}  // namespace

double lattice_cell(double blur)
{
    return std::clamp(blur / 8, 1.0 / 32, 1.0 / 2);
}

double mu_at_depth(double depth, double radius)
{
    if (depth >= radius) return 1;
    const double s = 1 - depth / radius;
    return std::sqrt(std::max(0.0, 1 - s * s));
}

double limb_brightness(const limb_law& law, const sun_side& sun, double depth, double radius)
{
    const double mu = mu_at_depth(depth, radius);
    if (!(mu > 0)) return 0;
    const double shade = std::pow(mu, law.e) * (law.j + (1 - law.j) * mu);
    if (!(sun.phase > 0)) return shade;
    // the surface normal: (1 - depth / r) towards the limb, mu towards the viewer
    const double rho = std::max(0.0, 1 - depth / radius);
    const double mu0 = rho * sun.toward * std::sin(sun.phase) + mu * std::cos(sun.phase);
    if (!(mu0 > 0)) return 0;
    return shade * std::pow(mu0 / mu, law.a);
}

double edge_template::at(double x) const
{
    const double t = (x + shift - first) / cell;
    const int n = static_cast<int>(v.size());
    if (!(t >= 1)) return v.empty() ? 0 : v.front();
    if (!(t < n - 2)) return 0;
    const int i = static_cast<int>(t);
    const double f = t - i, p0 = v[i - 1], p1 = v[i], p2 = v[i + 1], p3 = v[i + 2];
    return p1 + 0.5 * f *
                    (p2 - p0 + f * (2 * p0 - 5 * p1 + 4 * p2 - p3 + f * (3 * (p1 - p2) + p3 - p0)));
}

edge_template blurred_law(const limb_law& law, const sun_side& sun, double blur, double radius,
                          double x_lo, double x_hi, double cell)
{
    edge_template p;
    p.cell = cell > 0 ? cell : lattice_cell(blur);
    p.shift = blur * blur / (2 * radius);
    const int reach = static_cast<int>(std::ceil(6 * blur / p.cell));
    std::vector<double> g(2 * reach + 1);
    for (int i = -reach; i <= reach; ++i) {
        const double z = i * p.cell / blur;
        g[i + reach] = std::exp(-0.5 * z * z) / (blur * std::sqrt(2 * pi));
    }
    // The lattice spans what a profile across the limb can reach.
    x_lo = std::isfinite(x_lo) ? std::clamp(x_lo, -radius - 100, 100.0) : -10;
    x_hi = std::isfinite(x_hi) ? std::clamp(x_hi, x_lo + 1, 200.0) : x_lo + 20;
    const int m_lo = static_cast<int>(std::floor(x_lo / p.cell)) - 2;
    const int m_hi = static_cast<int>(std::ceil(x_hi / p.cell)) + 2;
    const std::vector<double> mass =
        law_on_lattice(law, sun, radius, -m_lo * p.cell + 6 * blur, p.cell);
    const int cells = static_cast<int>(mass.size());
    p.first = m_lo * p.cell;
    p.v.assign(m_hi - m_lo + 1, 0.0);
    for (int m = m_lo; m <= m_hi; ++m) {
        // brightness at x = m cell from the mass at depth k cell: the kernel at (m + k) cell
        const int k_lo = std::max(0, -reach - m), k_hi = std::min(cells - 1, reach - m);
        double sum = 0;
        for (int k = k_lo; k <= k_hi; ++k) sum += mass[k] * g[m + k + reach];
        p.v[m - m_lo] = sum;
    }
    return p;
}

edge_model fit_edge_model(const std::vector<sector_profile>& sectors, double blur_start,
                          double phase_start, int threads)
{
    edge_model m;
    fit_data all{
        sectors, {}, 0, INFINITY, -INFINITY, {}, lattice_cell(blur_start), thread_count(threads)};
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        const sector_profile& s = sectors[i];
        if (s.rays == 0 || s.mean.size() < 8) continue;
        all.index.push_back(static_cast<int>(i));
        all.radius += s.radius;
        all.u_lo = std::min(all.u_lo, s.first);
        all.u_hi = std::max(all.u_hi, s.first + s.mean.size() * profile_step);
    }
    if (all.index.size() < 3) return m;
    all.radius /= all.index.size();
    const bool in_phase = phase_start >= 0;
    all.free = {true, true, true, in_phase, in_phase, false};
    const double phase = in_phase ? std::clamp(phase_start, 0.02, 3.0) : 0;

    // The disk either hides the sky's light (a sky behind the planet, as rendered scenes and
    // the dark strip past a terminator have it) or lets it through (light scattered in front
    // of the planet, a camera's offset). Only a dark limb on a bright sky tells the two apart,
    // by the tail of the edge outside the limb.
    fit_data d = all;
    unknowns u = start_of(d, blur_start, phase, 1);
    fit_from(d, u);
    bool bright_sky = false;
    for (int i : all.index) bright_sky = bright_sky || sectors[i].sky > 0;
    // A limb little darkened fits either way alike: only a darkened one is fitted again.
    if (bright_sky && u.s[p_e] >= 0.3) {
        fit_data d0 = all;
        unknowns u0 = start_of(d0, blur_start, phase, 0);
        fit_from(d0, u0);
        if (tail_cost(d0, u0, -u0.s[p_blur]) < 0.85 * tail_cost(d, u, -u.s[p_blur])) {
            d.index = d0.index;
            u = u0;
        }
    }

    const model_set t = models_for(d, u, u.s);
    double ss = 0, rays = 0;
    for (std::size_t k = 0; k < d.index.size(); ++k) {
        ss += std::pow(sector_misfit(d, u, t, k), 2);
        m.limb += u.own[own * k + 1] * sectors[d.index[k]].rays;
        rays += sectors[d.index[k]].rays;
    }
    m.sectors = static_cast<int>(d.index.size());
    m.ok = true;
    m.blur = u.s[p_blur];
    m.law = u.law();
    m.phase = u.s[p_phase];
    m.covered = u.s[p_covered];
    m.misfit = std::sqrt(ss / m.sectors);
    m.limb /= rays;
    m.cost = cost_of(d, u) / rays;
    m.amplitude.assign(sectors.size(), NAN);
    m.sector_limb.assign(sectors.size(), NAN);
    m.sector_misfit.assign(sectors.size(), NAN);
    for (std::size_t k = 0; k < d.index.size(); ++k) {
        m.amplitude[d.index[k]] = u.own[own * k];
        m.sector_limb[d.index[k]] = u.own[own * k + 1];
        m.sector_misfit[d.index[k]] = sector_misfit(d, u, t, k);
    }
    return m;
}

double fit_ray_limb(const edge_template& law, const edge_template& step, double hidden,
                    const std::vector<double>& v, double u0, double dx, double guess, double inner,
                    double outer, double search, double* relative)
{
    // The amplitude and offset by least squares for one limb position; the sum of squares left
    // per sample.
    double amplitude = 0;
    auto misfit = [&](double limb) -> double {
        double n = 0, sq = 0, sv = 0, sqq = 0, sqv = 0, svv = 0;
        const int k0 = std::max(0, static_cast<int>(std::ceil((limb - inner - u0) / dx)));
        const int k1 = std::min(static_cast<int>(v.size()) - 1,
                                static_cast<int>(std::floor((limb + outer - u0) / dx)));
        for (int k = k0; k <= k1; ++k) {
            const double x = u0 + k * dx - limb;
            const double q = law.at(x), y = hidden > 0 ? v[k] + hidden * step.at(x) : v[k];
            n += 1;
            sq += q;
            sv += y;
            sqq += q * q;
            sqv += q * y;
            svv += y * y;
        }
        const double det = n * sqq - sq * sq;
        if (n < 8 || !(det > 0)) return INFINITY;
        const double a = (n * sqv - sq * sv) / det, c = (sv - a * sq) / n;
        amplitude = a;
        return (svv - a * sqv - c * sv) / n;
    };
    // Golden-section search to a five-hundredth of a pixel.
    double lo = guess - search, hi = guess + search;
    const double r = 0.6180339887498949;
    double x1 = hi - r * (hi - lo), x2 = lo + r * (hi - lo);
    double f1 = misfit(x1), f2 = misfit(x2);
    while (hi - lo > 2e-3) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - r * (hi - lo);
            f1 = misfit(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + r * (hi - lo);
            f2 = misfit(x2);
        }
    }
    const double limb = 0.5 * (lo + hi);
    const double ss = misfit(limb);
    if (relative) *relative = amplitude > 0 ? std::sqrt(std::max(0.0, ss)) / amplitude : INFINITY;
    return std::isfinite(ss) ? limb : NAN;
}

double step_edge_offset(double blur, double radius)
{
    const double step = profile_step;
    const int n = 2 * static_cast<int>((6 * blur + 8) / step) + 1;
    const double x0 = -(n / 2) * step;
    const edge_template t = blurred_law({0, 1, 0}, {}, blur, radius, x0 - 1, -x0 + 1);
    std::vector<double> v(n);
    for (int k = 0; k < n; ++k) v[k] = t.at(x0 + k * step);
    const std::vector<double> fall = falling_slope(v);
    int top = n / 2;
    for (int k = 0; k < n; ++k)
        if (fall[k] > fall[top]) top = k;
    const double width = fall_width(fall, top);
    if (!std::isfinite(width)) return x0 + top * step;
    return x0 + peak_position(fall, top, width);
}
