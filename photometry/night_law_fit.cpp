#include "night_law_fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "linear_solve.h"

namespace
{

constexpr int huber_rounds = 3;
constexpr int max_rounds = 30;
constexpr double huber_c = 1.345;
constexpr double tukey_c = 6.0;
constexpr long long min_places = 200;
// The uncertainty's blocks: this many cells on a side.
constexpr int block_cells = 8;
constexpr double max_k = 3;

double median_of(std::vector<double> v)
{
    if (v.empty()) return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

std::string number_text(double v, int decimals)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The entries of the cells that two maps or more hold, by cell; the maps
// numbered again 0 ... maps - 1 in their order.
struct places {
    std::vector<night_cells::entry> e;
    std::vector<size_t> start;  // place p: e[start[p]] ... e[start[p + 1] - 1]
    std::vector<int> map;       // the entry's map, renumbered
    int maps = 0;
};

places gather(const night_cells& c, bool deep)
{
    places p;
    std::vector<night_cells::entry> sorted;
    for (const auto& e : c.entries)
        if (!deep || e.lowest >= e.deeper) sorted.push_back(e);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.cell < b.cell; });
    std::vector<int> number;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j].cell == sorted[i].cell) j++;
        if (j - i >= 2) {
            p.start.push_back(p.e.size());
            for (size_t k = i; k < j; k++) p.e.push_back(sorted[k]);
        }
        i = j;
    }
    p.start.push_back(p.e.size());
    int top = 0;
    for (const auto& e : p.e) top = std::max(top, e.map + 1);
    number.assign(top, -1);
    for (const auto& e : p.e) number[e.map] = 0;
    for (int m = 0; m < top; m++)
        if (number[m] == 0) number[m] = p.maps++;
    for (const auto& e : p.e) p.map.push_back(number[e.map]);
    return p;
}

// The weighted least squares of z = alpha_place + gamma_map + k x, the places
// eliminated: unknowns theta = (gamma_1 ... gamma_{maps-1}, k), gamma_0 = 0.
struct two_way {
    int unknowns = 1;
    std::vector<double> h, b;  // normal equations, row-major
    std::vector<double> theta;
    double k() const { return theta.back(); }
    double gamma(int m) const { return m == 0 ? 0 : theta[m - 1]; }
};

// Index of map m's gain among the unknowns (-1: the fixed gamma_0) and of k.
int gain_index(int m)
{
    return m - 1;
}

bool solve_two_way(const places& p, const std::vector<double>& w, const std::vector<double>& z,
                   two_way& t)
{
    const int n = p.maps;  // unknowns: maps - 1 gains and k
    t.unknowns = n;
    t.h.assign(static_cast<size_t>(n) * n, 0.0);
    t.b.assign(n, 0.0);
    const int kx = n - 1;
    std::vector<double> mean(n, 0.0);
    for (size_t q = 0; q + 1 < p.start.size(); q++) {
        double W = 0, zbar = 0;
        std::fill(mean.begin(), mean.end(), 0.0);
        for (size_t i = p.start[q]; i < p.start[q + 1]; i++) {
            W += w[i];
            zbar += w[i] * z[i];
            const int g = gain_index(p.map[i]);
            if (g >= 0) mean[g] += w[i];
            mean[kx] += w[i] * p.e[i].x;
        }
        if (!(W > 0)) continue;
        zbar /= W;
        for (double& v : mean) v /= W;
        // sum_i w d_i d_i^T - W dbar dbar^T over the nonzero entries.
        for (size_t i = p.start[q]; i < p.start[q + 1]; i++) {
            const int g = gain_index(p.map[i]);
            const double x = p.e[i].x;
            if (g >= 0) {
                t.h[static_cast<size_t>(g) * n + g] += w[i];
                t.h[static_cast<size_t>(g) * n + kx] += w[i] * x;
                t.h[static_cast<size_t>(kx) * n + g] += w[i] * x;
                t.b[g] += w[i] * (z[i] - zbar);
            }
            t.h[static_cast<size_t>(kx) * n + kx] += w[i] * x * x;
            t.b[kx] += w[i] * x * (z[i] - zbar);
        }
        std::vector<int> nz;
        for (size_t i = p.start[q]; i < p.start[q + 1]; i++) {
            const int g = gain_index(p.map[i]);
            if (g >= 0 && std::find(nz.begin(), nz.end(), g) == nz.end()) nz.push_back(g);
        }
        nz.push_back(kx);
        for (int a : nz)
            for (int c : nz) t.h[static_cast<size_t>(a) * n + c] -= W * mean[a] * mean[c];
    }
    return solve_linear(t.h, t.b, t.theta);
}

struct channel_fit {
    bool ok = false;
    double k = 0, se = 0, a = 0;
};

// One channel's robust fit over the places, and its cluster-robust standard
// error over blocks of places.
channel_fit fit_channel(const night_cells& cells, const places& p, int c)
{
    channel_fit out;
    const size_t n = p.e.size();
    const size_t count_places = p.start.size() - 1;
    std::vector<double> w(n, 1.0), z(n), eta(n), r(n, 0.0), alpha(count_places, 0.0);
    for (size_t i = 0; i < n; i++) z[i] = std::log(p.e[i].y[c]);
    two_way t;
    auto residuals = [&]() {
        for (size_t q = 0; q < count_places; q++) {
            double W = 0, s = 0;
            for (size_t i = p.start[q]; i < p.start[q + 1]; i++) {
                W += w[i];
                s += w[i] * (z[i] - t.gamma(p.map[i]) - t.k() * p.e[i].x);
            }
            alpha[q] = W > 0 ? s / W : 0;
            for (size_t i = p.start[q]; i < p.start[q + 1]; i++) {
                eta[i] = alpha[q] + t.gamma(p.map[i]) + t.k() * p.e[i].x;
                r[i] = p.e[i].y[c] * std::exp(-eta[i]) - 1;
            }
        }
    };
    double k_last = 0;
    for (int round = 0; round < max_rounds; round++) {
        if (!solve_two_way(p, w, z, t)) return out;
        residuals();
        std::vector<double> a(n);
        for (size_t i = 0; i < n; i++) a[i] = std::fabs(r[i]);
        const double scale = std::max(1e-6, 1.4826 * median_of(a));
        const bool tukey = round >= huber_rounds;
        for (size_t i = 0; i < n; i++) {
            const double u = std::fabs(r[i]) / scale;
            if (tukey) {
                const double v = u / tukey_c;
                w[i] = v < 1 ? (1 - v * v) * (1 - v * v) : 0;
            } else {
                w[i] = u <= huber_c ? 1 : huber_c / u;
            }
            z[i] = eta[i] + r[i];
        }
        const bool settled = round > huber_rounds && std::fabs(t.k() - k_last) < 1e-7;
        k_last = t.k();
        if (settled) break;
    }
    if (!solve_two_way(p, w, z, t)) return out;
    residuals();
    // k's share of each entry: w_i (H^-1 e_k) . (d_i - dbar), summed over
    // blocks of places.
    std::vector<double> unit(t.unknowns, 0.0), v;
    unit.back() = 1;
    if (!solve_linear(t.h, unit, v)) return out;
    const int kx = t.unknowns - 1;
    const int blocks_across = (cells.across + block_cells - 1) / block_cells;
    std::vector<double> block_sum(
        static_cast<size_t>(blocks_across) * ((cells.down + block_cells - 1) / block_cells), 0.0);
    std::vector<char> seen(block_sum.size(), 0);
    double log_a = 0, counted = 0;
    for (size_t q = 0; q < count_places; q++) {
        double W = 0, xbar = 0;
        for (size_t i = p.start[q]; i < p.start[q + 1]; i++) {
            W += w[i];
            xbar += w[i] * p.e[i].x;
        }
        if (!(W > 0)) continue;
        xbar /= W;
        // v . dbar: the mean of the gains' entries and of x.
        double vbar = v[kx] * xbar;
        for (size_t i = p.start[q]; i < p.start[q + 1]; i++) {
            const int g = gain_index(p.map[i]);
            if (g >= 0) vbar += v[g] * w[i] / W;
        }
        const int cell = p.e[p.start[q]].cell;
        const size_t b = static_cast<size_t>((cell / cells.across) / block_cells) * blocks_across +
                         static_cast<size_t>((cell % cells.across) / block_cells);
        for (size_t i = p.start[q]; i < p.start[q + 1]; i++) {
            const int g = gain_index(p.map[i]);
            const double vd = (g >= 0 ? v[g] : 0) + v[kx] * p.e[i].x - vbar;
            block_sum[b] += w[i] * vd * r[i];
            seen[b] = 1;
        }
        log_a += alpha[q];
        counted++;
    }
    double var = 0;
    int blocks = 0;
    for (size_t b = 0; b < block_sum.size(); b++) {
        var += block_sum[b] * block_sum[b];
        blocks += seen[b];
    }
    if (blocks > 1) var *= static_cast<double>(blocks) / (blocks - 1);
    // The gains' geometric mean is 1: their mean log goes to the albedo.
    double mean_gamma = 0;
    for (int m = 0; m < p.maps; m++) mean_gamma += t.gamma(m) / p.maps;
    out.ok = true;
    out.k = t.k();
    out.se = std::sqrt(var);
    out.a = std::exp(log_a / std::max(1.0, counted) + mean_gamma);
    return out;
}

}  // namespace

night_cells start_night_cells(const map_grid& grid, double floor, long long max_cells)
{
    night_cells c;
    c.grid = grid;
    c.floor = floor;
    c.cell = std::max(1, static_cast<int>(std::lround(1.0 / std::max(1e-9, grid.gpp))));
    while (static_cast<long long>((grid.width + c.cell - 1) / c.cell) *
               ((grid.height + c.cell - 1) / c.cell) >
           max_cells)
        c.cell++;
    c.across = (grid.width + c.cell - 1) / c.cell;
    c.down = (grid.height + c.cell - 1) / c.cell;
    return c;
}

void add_night_map(night_cells& cells, int map, const map_raster& m, const map_angles& a,
                   const photometric_law& applied, double floor, double deeper)
{
    floor = std::max(floor, cells.floor);
    const int w = cells.grid.width, s = cells.cell;
    std::vector<double> mu(static_cast<size_t>(w) * s), mu0(mu.size());
    for (int cy = 0; cy < cells.down; cy++) {
        const int y0 = cy * s, y1 = std::min(cells.grid.height, y0 + s);
        for (int y = y0; y < y1; y++)
            map_row_angles(a, y, mu.data() + static_cast<size_t>(y - y0) * w,
                           mu0.data() + static_cast<size_t>(y - y0) * w);
        for (int cx = 0; cx < cells.across; cx++) {
            const int x0 = cx * s, x1 = std::min(w, x0 + s);
            double sx = 0, sy[3] = {0, 0, 0}, lowest = 1;
            int count = 0;
            bool whole = true;
            for (int y = y0; y < y1 && whole; y++)
                for (int x = x0; x < x1; x++) {
                    const size_t k = static_cast<size_t>(y) * w + x;
                    const size_t r = static_cast<size_t>(y - y0) * w + x;
                    if (!m.data[k] || !(mu[r] >= floor) || !(mu0[r] >= floor)) {
                        whole = false;
                        break;
                    }
                    sx += std::log(mu0[r] * mu[r]);
                    lowest = std::min(lowest, std::min(mu[r], mu0[r]));
                    for (int c = 0; c < 3; c++)
                        sy[c] += m.sample(3 * k + c) / 65535.0 *
                                 law_brightness(applied, c, mu[r], mu0[r]) * mu[r];
                    count++;
                }
            if (!whole || count == 0 || !(sy[0] > 0 && sy[1] > 0 && sy[2] > 0)) continue;
            night_cells::entry e;
            e.cell = cy * cells.across + cx;
            e.map = map;
            e.x = static_cast<float>(sx / count);
            for (int c = 0; c < 3; c++) e.y[c] = static_cast<float>(sy[c] / count);
            e.lowest = static_cast<float>(lowest);
            e.deeper = static_cast<float>(deeper);
            cells.entries.push_back(e);
        }
    }
}

night_law_fit fit_night_law(const night_cells& cells)
{
    night_law_fit out;
    const places p = gather(cells, false);
    out.places = static_cast<long long>(p.start.size()) - 1;
    out.maps = p.maps;
    if (p.maps < 2 || out.places < min_places) {
        out.status = law_fit_status::too_few_pixels;
        out.reason = "only " + std::to_string(out.places) +
                     " places of the surface lie in two maps or more with mu and mu0 at least " +
                     number_text(cells.floor, 2) + ", " + std::to_string(min_places) + " needed";
        return out;
    }
    // The same fit kept twice as far from each frame's limb: how much the
    // seeing near the limb still moves k is part of its uncertainty.
    const places deep = gather(cells, true);
    const bool deep_enough =
        deep.maps >= 2 && static_cast<long long>(deep.start.size()) - 1 >= min_places;
    for (int c = 0; c < 3; c++) {
        const channel_fit f = fit_channel(cells, p, c);
        if (!f.ok) {
            out.status = law_fit_status::no_fit;
            out.reason =
                "the maps see the surface they share at too similar angles to tell the law "
                "from the albedo";
            return out;
        }
        if (!(f.k > 0 && f.k <= max_k)) {
            out.status = law_fit_status::outside_law;
            out.reason =
                "k comes out " + number_text(f.k, 2) + ", outside 0...3 where Minnaert's law holds";
            return out;
        }
        double shift = 0;
        if (deep_enough) {
            const channel_fit d = fit_channel(cells, deep, c);
            if (d.ok) shift = std::fabs(d.k - f.k);
        }
        channel_law& l = out.channel[c];
        l.k = f.k;
        l.k_se_blocks = f.se;
        l.k_error =
            std::sqrt(std::pow(k_error_sigmas * f.se, 2) + shift * shift +
                      cells.seeing_bias * cells.seeing_bias + k_error_floor * k_error_floor);
        l.a = f.a;
        l.pixels = static_cast<long long>(p.e.size());
    }
    out.status = law_fit_status::ok;
    return out;
}

void recorrect_map(map_raster& m, const map_angles& a, const photometric_law& applied,
                   const photometric_law& wanted)
{
    const int w = m.width;
    std::vector<double> mu(w), mu0(w);
    const double full = m.depth == 16 ? 65535 : 255;
    for (int y = 0; y < m.height; y++) {
        map_row_angles(a, y, mu.data(), mu0.data());
        for (int x = 0; x < w; x++) {
            const size_t k = static_cast<size_t>(y) * w + x;
            if (!m.data[k]) continue;
            if (!law_applies(wanted, mu[x], mu0[x])) {
                m.data[k] = 0;
                for (int c = 0; c < 3; c++) {
                    if (m.depth == 16)
                        m.rgb16[3 * k + c] = 0;
                    else
                        m.rgb8[3 * k + c] = 0;
                }
                continue;
            }
            for (int c = 0; c < 3; c++) {
                const double f = law_brightness(applied, c, mu[x], mu0[x]) /
                                 law_brightness(wanted, c, mu[x], mu0[x]);
                if (m.depth == 16) {
                    const double v = m.rgb16[3 * k + c] * f + 0.5;
                    m.rgb16[3 * k + c] = v >= full ? 65535 : static_cast<uint16_t>(v);
                } else {
                    const double v = m.rgb8[3 * k + c] * f + 0.5;
                    m.rgb8[3 * k + c] = v >= full ? 255 : static_cast<uint8_t>(v);
                }
            }
        }
    }
}
