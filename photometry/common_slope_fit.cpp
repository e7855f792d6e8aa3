#include "common_slope_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr int huber_rounds = 3;
constexpr int max_rounds = 30;
constexpr double huber_c = 1.345;  // 95% efficiency at the normal distribution
constexpr double tukey_c = 6.0;    // the biweight: 98% efficient, and markings kept

double median_of(std::vector<double>& v)
{
    if (v.empty()) return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// The spread s^2 of the residuals beyond the noise: the robust variance of
// the residuals less the typical noise; when the noise explains it all, the
// noise scaled to it.
struct spread {
    double extra = 0;  // s^2
    double scale = 1;  // multiplies the noise
};

// The scratch lists reused from one round to the next, and the typical
// noise of the observations that counted in the last one: it stays while
// they do.
struct spread_lists {
    std::vector<double> residual, noise;
    std::vector<char> counted;
    double typical_noise = 0;
};

spread fit_spread(const slope_observations& o, const std::vector<double>& e,
                  const std::vector<char>& counted, spread_lists& lists)
{
    std::vector<double>& r = lists.residual;
    r.clear();
    for (size_t i = 0; i < e.size(); i++)
        if (counted[i]) r.push_back(std::fabs(e[i]));
    const double mad = 1.4826 * median_of(r);
    const double total = mad * mad;
    if (counted != lists.counted) {
        std::vector<double>& v = lists.noise;
        v.clear();
        if (!o.noise.empty())
            for (size_t i = 0; i < e.size(); i++)
                if (counted[i]) v.push_back(o.noise[i]);
        lists.typical_noise = median_of(v);
        lists.counted = counted;
    }
    const double noise = lists.typical_noise;
    spread s;
    if (total > 2 * noise) {
        s.extra = total - noise;
    } else {
        // Mostly noise: a little surface spread kept, the noise scaled.
        s.extra = 0.5 * total;
        s.scale = noise > 0 ? 0.5 * total / noise : 1;
    }
    return s;
}

// The cells of a square grid of side `size` over the observations' plane.
struct grid_cells {
    double u0 = 0, v0 = 0, size = 1;
    int across = 1, down = 1;
    int of(float u, float v) const
    {
        const int a = std::clamp(static_cast<int>((u - u0) / size), 0, across - 1);
        const int b = std::clamp(static_cast<int>((v - v0) / size), 0, down - 1);
        return b * across + a;
    }
};

grid_cells make_cells(const slope_observations& o, double size)
{
    grid_cells g;
    g.size = std::max(1e-9, size);
    if (o.size() == 0) return g;
    const auto [ul, uh] = std::minmax_element(o.u.begin(), o.u.end());
    const auto [vl, vh] = std::minmax_element(o.v.begin(), o.v.end());
    g.u0 = *ul;
    g.v0 = *vl;
    g.across = std::max(1, static_cast<int>((*uh - *ul) / g.size) + 1);
    g.down = std::max(1, static_cast<int>((*vh - *vl) / g.size) + 1);
    return g;
}

// The sandwich: the sum over blocks of (sum of c_i e_i)^2, with the small
// sample factor m / (m - 1) of m blocks.
double block_variance(const slope_observations& o, const std::vector<double>& share,
                      const std::vector<double>& res, int& blocks)
{
    const grid_cells g = make_cells(o, o.block);
    std::vector<double> sum(static_cast<size_t>(g.across) * g.down, 0.0);
    std::vector<char> seen(sum.size(), 0);
    for (size_t i = 0; i < o.size(); i++) {
        if (share[i] == 0 && res[i] == 0) continue;
        const int b = g.of(o.u[i], o.v[i]);
        sum[b] += share[i] * res[i];
        seen[b] = 1;
    }
    double var = 0;
    blocks = 0;
    for (size_t b = 0; b < sum.size(); b++) {
        var += sum[b] * sum[b];
        blocks += seen[b];
    }
    return blocks > 1 ? var * blocks / (blocks - 1) : var;
}

// The random field: per cell the sum of the shares C and the weighted mean
// residual r; the covariance of r between cells against their distance (in
// bins of one cell); then sum over cell pairs of C_a C_b cov(d_ab).
double field_variance(const slope_observations& o, const std::vector<double>& w,
                      const std::vector<double>& share, const std::vector<double>& res)
{
    const grid_cells g = make_cells(o, o.cell);
    const size_t cells = static_cast<size_t>(g.across) * g.down;
    std::vector<double> c(cells, 0.0), rw(cells, 0.0), ww(cells, 0.0);
    for (size_t i = 0; i < o.size(); i++) {
        if (!(w[i] > 0)) continue;
        const int b = g.of(o.u[i], o.v[i]);
        c[b] += share[i];
        rw[b] += w[i] * res[i];
        ww[b] += w[i];
    }
    struct cell_value {
        int a, b;
        double c, r;
    };
    std::vector<cell_value> used;
    for (size_t b = 0; b < cells; b++)
        if (ww[b] > 0)
            used.push_back({static_cast<int>(b % g.across), static_cast<int>(b / g.across), c[b],
                            rw[b] / ww[b]});
    if (used.size() < 2) return 0;
    const int bins = static_cast<int>(std::ceil(std::hypot(g.across, g.down))) + 1;
    // A pair's bin by how many cells apart it lies across and down.
    std::vector<int> bin_of(static_cast<size_t>(g.across) * g.down);
    for (int b = 0; b < g.down; b++)
        for (int a = 0; a < g.across; a++)
            bin_of[static_cast<size_t>(b) * g.across + a] =
                static_cast<int>(std::lround(std::hypot(a, b)));
    std::vector<double> cov(bins, 0.0), pairs(bins, 0.0), cc(bins, 0.0);
    for (size_t p = 0; p < used.size(); p++) {
        for (size_t q = p; q < used.size(); q++) {
            const int bin = bin_of[static_cast<size_t>(std::abs(used[p].b - used[q].b)) * g.across +
                                   static_cast<size_t>(std::abs(used[p].a - used[q].a))];
            const double times = p == q ? 1 : 2;
            cov[bin] += times * used[p].r * used[q].r;
            pairs[bin] += times;
            cc[bin] += times * used[p].c * used[q].c;
        }
    }
    double var = 0;
    for (int b = 0; b < bins; b++)
        if (pairs[b] > 0) var += cc[b] * cov[b] / pairs[b];
    return var;
}

// The residuals' projections on patterns of the slope's own scale that the
// slope does not fit: its shares c_i turned about the middle of the
// observations (c_i sqrt(2) cos, sin of theta and 2 theta), and the shares of
// the curves x^2 and x^3 (each less what the line takes of it). Each, scaled
// to the slope's own noise gain, is one draw of what the surface puts into
// the slope; the variance is their mean square.
double mode_variance(const slope_observations& o, const std::vector<double>& w,
                     const std::vector<double>& share, const std::vector<double>& res,
                     const std::vector<double>& mx, double sxx)
{
    const size_t n = o.size();
    double cu = 0, cv = 0, cw = 0;
    for (size_t i = 0; i < n; i++) {
        const double a = std::fabs(share[i]);
        cu += a * o.u[i];
        cv += a * o.v[i];
        cw += a;
    }
    if (!(cw > 0)) return 0;
    cu /= cw;
    cv /= cw;
    double p[6] = {0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < n; i++) {
        if (share[i] == 0) continue;
        // cos and sin of the angle t about the middle, and of 2 t.
        const double du = o.u[i] - cu, dv = o.v[i] - cv, rr = du * du + dv * dv;
        const double cr = share[i] * res[i] * std::sqrt(2.0);
        if (!(rr > 0)) {
            p[0] += cr;  // t = 0, as atan2(0, 0)
            p[2] += cr;
            continue;
        }
        const double d = std::sqrt(rr);
        p[0] += cr * (du / d);
        p[1] += cr * (dv / d);
        p[2] += cr * ((du * du - dv * dv) / rr);
        p[3] += cr * (2 * du * dv / rr);
    }
    // The curves: q = x^j within the groups less their weighted mean and their
    // line in x, by Gram-Schmidt against dx.
    for (int j = 2; j <= 3; j++) {
        std::vector<double> q(n, 0.0);
        std::vector<double> gq(o.groups, 0.0), gw(o.groups, 0.0);
        for (size_t i = 0; i < n; i++) {
            const double dx = o.x[i] - mx[o.group[i]];
            q[i] = j == 2 ? dx * dx : dx * dx * dx;
            gq[o.group[i]] += w[i] * q[i];
            gw[o.group[i]] += w[i];
        }
        double qx = 0;
        for (size_t i = 0; i < n; i++) {
            const int g = o.group[i];
            if (gw[g] > 0) q[i] -= gq[g] / gw[g];
            qx += w[i] * q[i] * (o.x[i] - mx[g]);
        }
        double qq = 0;
        for (size_t i = 0; i < n; i++) {
            q[i] -= qx / sxx * (o.x[i] - mx[o.group[i]]);
            qq += w[i] * q[i] * q[i];
        }
        if (!(qq > 0)) continue;
        const double gain = 1 / std::sqrt(sxx * qq);
        for (size_t i = 0; i < n; i++) p[2 + j] += w[i] * q[i] * gain * res[i];
    }
    double sum = 0;
    for (double v : p) sum += v * v;
    return sum / 6;
}

// The weighted least-squares line z = a_g + k x: the groups' weighted means
// of x and z, and the slope from the deviations from them.
struct line {
    double k = 0, sxx = 0;
    std::vector<double> mx, mz;  // per group
    double intercept(int g) const { return mz[g] - k * mx[g]; }
};

bool fit_line(const slope_observations& o, const std::vector<double>& w,
              const std::vector<double>& z, line& l)
{
    std::vector<double> gw(o.groups, 0.0);
    l.mx.assign(o.groups, 0.0);
    l.mz.assign(o.groups, 0.0);
    for (size_t i = 0; i < o.size(); i++) {
        gw[o.group[i]] += w[i];
        l.mx[o.group[i]] += w[i] * o.x[i];
        l.mz[o.group[i]] += w[i] * z[i];
    }
    for (int g = 0; g < o.groups; g++)
        if (gw[g] > 0) {
            l.mx[g] /= gw[g];
            l.mz[g] /= gw[g];
        }
    double sxy = 0;
    l.sxx = 0;
    for (size_t i = 0; i < o.size(); i++) {
        const double dx = o.x[i] - l.mx[o.group[i]];
        l.sxx += w[i] * dx * dx;
        sxy += w[i] * dx * (z[i] - l.mz[o.group[i]]);
    }
    if (!(l.sxx > 0)) return false;
    l.k = sxy / l.sxx;
    return true;
}

}  // namespace

slope_fit fit_common_slope(const slope_observations& o)
{
    slope_fit out;
    const size_t n = o.size();
    if (n < 3 || o.groups < 1) return out;
    // Working response z, residuals r = y / exp(eta) - 1, weights w.
    std::vector<double> w(n, 1.0), z(n), eta(n), r(n, 0.0);
    std::vector<char> counted(n, 1);
    spread_lists lists;
    lists.residual.reserve(n);
    if (!o.noise.empty()) lists.noise.reserve(n);
    for (size_t i = 0; i < n; i++) z[i] = std::log(o.y[i]);
    line l;
    double k = 0;
    for (int round = 0; round < max_rounds; round++) {
        if (!fit_line(o, w, z, l)) return out;
        std::vector<int> members(o.groups, 0);
        for (size_t i = 0; i < n; i++)
            if (w[i] > 0) members[o.group[i]]++;
        for (size_t i = 0; i < n; i++) {
            eta[i] = l.intercept(o.group[i]) + l.k * o.x[i];
            r[i] = o.y[i] * std::exp(-eta[i]) - 1;
            // A group of one fits its own intercept exactly: its residual
            // says nothing of the spread.
            counted[i] = members[o.group[i]] > 1 && (round == 0 || w[i] > 0);
        }
        const spread s = fit_spread(o, r, counted, lists);
        const bool tukey = round >= huber_rounds;
        for (size_t i = 0; i < n; i++) {
            // The noise relative to the model's value, not the sample's.
            const double noise = o.noise.empty() ? 0.0 : o.noise[i] * (1 + r[i]) * (1 + r[i]);
            const double v = s.extra + s.scale * noise;
            z[i] = eta[i] + r[i];
            if (!(v > 0)) {
                w[i] = 0;
                continue;
            }
            if (tukey) {
                // (u / c)^2, u = |r| / sqrt(v): no root needed.
                const double t2 = r[i] * r[i] / (tukey_c * tukey_c * v);
                w[i] = t2 < 1 ? (1 - t2) * (1 - t2) / v : 0;
            } else {
                const double u = std::fabs(r[i]) / std::sqrt(v);
                w[i] = (u <= huber_c ? 1 : huber_c / u) / v;
            }
        }
        const bool settled = round > huber_rounds && std::fabs(l.k - k) < 1e-5;
        k = l.k;
        out.scatter = std::sqrt(s.extra);
        if (settled) break;
    }

    // The last weights' line; the observations' shares of its slope, c_i =
    // w_i (x_i - x_g) / sxx, and their residuals.
    if (!fit_line(o, w, z, l)) return out;
    std::vector<double> share(n, 0.0), res(n, 0.0);
    double a_sum = 0;
    for (size_t i = 0; i < n; i++) {
        if (!(w[i] > 0)) continue;
        const int g = o.group[i];
        const double a = l.intercept(g);
        res[i] = o.y[i] * std::exp(-(a + l.k * o.x[i])) - 1;
        share[i] = w[i] * (o.x[i] - l.mx[g]) / l.sxx;
        a_sum += a;
        out.used++;
    }
    const double var_blocks = block_variance(o, share, res, out.blocks_used);
    const double var_field = field_variance(o, w, share, res);
    const double var_modes = mode_variance(o, w, share, res, l.mx, l.sxx);
    out.k = l.k;
    out.k_se_blocks = std::sqrt(var_blocks);
    out.k_se_field = std::sqrt(std::max(0.0, var_field));
    out.k_se_modes = std::sqrt(var_modes);
    out.k_se = std::sqrt(var_blocks + std::max(0.0, var_field) + var_modes);
    out.intercept = out.used > 0 ? a_sum / out.used : 0;
    out.ok = out.used > 0;
    return out;
}
