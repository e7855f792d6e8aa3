#include "map_weights.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "angles.h"
#include "run_parallel.h"
#include "surface_view.h"

namespace
{

// Latitude of an equatorial row, radians, as the equatorial projection has it.
double row_latitude(const map_grid& g, int i)
{
    return -(i - g.height / 2) * g.gpp * deg_to_rad;
}

// The emission cosine of every pixel of rows first...end-1 of an equatorial map.
template <typename Store>
void equatorial_rows(const map_grid& g, double b0, int first, int end,
                     const std::vector<double>& cos_dl, const Store& store)
{
    const double b0r = b0 * deg_to_rad;
    const double cos_b0 = std::cos(b0r);
    const double sin_b0 = std::sin(b0r);
    for (int i = first; i < end; i++) {
        const double bm = row_latitude(g, i);
        const double cos_bm = std::cos(bm);
        const double sin_bm = std::sin(bm);
        for (int j = 0; j < g.width; j++)
            store(i, j, view_z3(cos_b0, sin_b0, cos_bm, sin_bm, cos_dl[j]));
    }
}

// The same for a polar map: every pixel has its own latitude and longitude.
template <typename Store>
void polar_rows(const map_grid& g, double cm, double b0, int first, int end, const Store& store)
{
    const double b0r = b0 * deg_to_rad;
    const double cos_b0 = std::cos(b0r);
    const double sin_b0 = std::sin(b0r);
    const bool north = g.projection == map_projection::north;
    const int c = g.width / 2;
    for (int i = first; i < end; i++) {
        const double down = i - c;
        for (int j = 0; j < g.width; j++) {
            const double right = j - c;
            const double across = std::fabs(right) < 0.0001 ? 0.0001 : right;
            double lon = std::atan2(down, across) * rad_to_deg;
            if (!north) lon = 360 - lon;
            if (lon < 0) lon += 360;
            const double dl = longitude_difference(cm, lon);
            double bm = (90 - std::sqrt(right * right + down * down) * g.gpp) * deg_to_rad;
            if (!north) bm = -bm;
            store(i, j, view_z3(cos_b0, sin_b0, std::cos(bm), std::sin(bm), std::cos(dl)));
        }
    }
}

std::vector<double> column_cosines(const map_grid& g, double cm)
{
    std::vector<double> cos_dl(g.width);
    for (int j = 0; j < g.width; j++)
        cos_dl[j] = std::cos(longitude_difference(cm, (g.width - j) * g.gpp));
    return cos_dl;
}

template <typename Store>
void for_each_cosine(const map_grid& g, double cm, double b0, int threads, const Store& store)
{
    if (g.projection == map_projection::equatorial) {
        const std::vector<double> cos_dl = column_cosines(g, cm);
        run_parallel_rows(g.height, threads, [&](int first, int end) {
            equatorial_rows(g, b0, first, end, cos_dl, store);
        });
    } else {
        run_parallel_rows(g.height, threads,
                          [&](int first, int end) { polar_rows(g, cm, b0, first, end, store); });
    }
}

float emission_weight(double mu, double power)
{
    double w;
    if (power == 2) {
        w = mu * mu;
    } else if (power == 1) {
        w = mu;
    } else {
        w = std::pow(mu, power);
    }
    const float f = static_cast<float>(w);
    return f > FLT_MIN ? f : FLT_MIN;  // a covered pixel never weighs nothing
}

inline int wrap_column(int j, int width)
{
    return j < 0 ? j + width : (j >= width ? j - width : j);
}

// One chamfer sweep over a row from its neighbours in `near` (the row
// before in the sweep's direction, or null) and along the row itself.
void sweep_row(uint8_t* row, const uint8_t* near, int width, bool wrap, int step, int cap)
{
    const int first = step > 0 ? 0 : width - 1;
    auto relax = [&](int j, bool along_only) {
        if (row[j] == 0) return;
        int v = row[j];
        const int back = j - step;
        if (wrap || (back >= 0 && back < width)) v = std::min(v, row[wrap_column(back, width)] + 3);
        if (near != nullptr && !along_only) {
            v = std::min(v, near[j] + 3);
            for (const int d : {-1, 1}) {
                const int k = j + d;
                if (wrap || (k >= 0 && k < width)) v = std::min(v, near[wrap_column(k, width)] + 4);
            }
        }
        row[j] = static_cast<uint8_t>(std::min(v, cap));
    };
    for (int n = 0, j = first; n < width; n++, j += step) relax(j, false);
    if (!wrap) return;
    // Across the seam: what came in from the far end travels at most cap/3 pixels.
    const int reach = std::min(width, cap / 3 + 1);
    for (int n = 0, j = first; n < reach; n++, j += step) relax(j, true);
}

}  // namespace

void coverage_distance(uint8_t* plane, int width, int height, bool wrap, int cap)
{
    const size_t w = static_cast<size_t>(width);
    for (size_t p = 0; p < w * static_cast<size_t>(height); p++)
        if (plane[p] != 0) plane[p] = static_cast<uint8_t>(cap);
    for (int i = 0; i < height; i++)
        sweep_row(plane + i * w, i > 0 ? plane + (i - 1) * w : nullptr, width, wrap, 1, cap);
    for (int i = height - 1; i >= 0; i--)
        sweep_row(plane + i * w, i + 1 < height ? plane + (i + 1) * w : nullptr, width, wrap, -1,
                  cap);
}

void emission_cosines(const map_grid& grid, double cm, double b0, std::vector<double>& mu)
{
    mu.assign(static_cast<size_t>(grid.width) * grid.height, 0.0);
    for_each_cosine(grid, cm, b0, 1, [&](int i, int j, double z3) {
        mu[static_cast<size_t>(i) * grid.width + j] = z3;
    });
}

long long map_weights(const map_grid& grid, double cm, double b0, const uint8_t* data,
                      const weight_rules& rules, std::vector<float>& weight,
                      std::vector<uint8_t>& scratch)
{
    const size_t w = static_cast<size_t>(grid.width);
    const size_t n = w * static_cast<size_t>(grid.height);
    weight.assign(n, 0.0f);
    scratch.assign(n, 0);
    const double min_mu = std::cos(rules.max_emission * deg_to_rad);
    for_each_cosine(grid, cm, b0, rules.threads, [&](int i, int j, double z3) {
        const size_t p = static_cast<size_t>(i) * w + j;
        if (data[p] == 0 || !(z3 >= min_mu) || !(z3 > 0)) return;
        weight[p] = emission_weight(z3, rules.power);
        scratch[p] = 1;
    });

    const int feather = std::clamp(rules.feather, 1, max_feather);
    if (feather > 1) {
        const int cap = 3 * feather;
        coverage_distance(scratch.data(), grid.width, grid.height,
                          grid.projection == map_projection::equatorial, cap);
        run_parallel_rows(grid.height, rules.threads, [&](int first, int end) {
            for (size_t p = first * w; p < end * w; p++)
                if (scratch[p] != 0) weight[p] *= static_cast<float>(scratch[p]) / cap;
        });
    }
    long long covered = 0;
    for (size_t p = 0; p < n; p++) covered += scratch[p] != 0;
    return covered;
}
