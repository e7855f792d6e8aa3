#include "map_weights.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "angles.h"
#include "equatorial_grid.h"
#include "polar_grid.h"
#include "run_parallel.h"

namespace
{

// The emission cosine of every pixel of rows first...end-1 of an equatorial
// map: the z3 of the equatorial projection's grid.
template <typename Store>
void equatorial_rows(const equatorial_grid& g, int first, int end, const Store& store)
{
    for (int i = first; i < end; i++) {
        const equatorial_row r = grid_row(g, i);
        for (int j = 0; j < g.width; j++) store(i, j, r.z_col * g.cos_dl[j] - r.z_row);
    }
}

// The same for a polar map, pixel by pixel as the polar projection places them.
template <typename Store>
void polar_rows(const map_grid& g, double cm, double b0, int first, int end, const Store& store)
{
    const double b0r = b0 * deg_to_rad;
    const double cos_b0 = std::cos(b0r);
    const double sin_b0 = std::sin(b0r);
    const bool north = g.projection == map_projection::north;
    const int c = g.width / 2;
    for (int i = first; i < end; i++) {
        const double row = i - c;
        for (int j = 0; j < g.width; j++) {
            const double col = j - c;
            const double col_az =
                std::fabs(col) < centre_column_offset ? centre_column_offset : col;
            double lon = std::atan2(row, col_az) * rad_to_deg;
            if (!north) lon = 360 - lon;
            if (lon < 0) lon += 360;
            const double lm = polar_longitude_offset(lon, cm);
            double bm = (90 - std::sqrt(col * col + row * row) * g.gpp) * deg_to_rad;
            if (!north) bm = -bm;
            store(i, j, std::cos(bm) * cos_b0 * std::cos(lm) - std::sin(bm) * sin_b0);
        }
    }
}

template <typename Store>
void for_each_cosine(const map_grid& g, double cm, double b0, int threads, const Store& store)
{
    if (g.projection == map_projection::equatorial) {
        const equatorial_grid grid =
            make_equatorial_grid(cm, b0 * deg_to_rad, half_pi, g.gpp, g.width, g.height);
        run_parallel_rows(g.height, threads,
                          [&](int first, int end) { equatorial_rows(grid, first, end, store); });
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

// Distance along the row to the nearest pixel without coverage (0), capped
// at `cap`, in place: 0 stays 0, every covered pixel gets 1 or more. An
// equatorial row wraps around in longitude.
void row_distance(uint8_t* row, int width, bool wrap, int cap)
{
    // Position of the last uncovered pixel seen, far away when none.
    const long far = -(2L * cap + 2);
    long last = far;
    if (wrap)
        for (int j = width - 1; j >= 0; j--)
            if (row[j] == 0) {
                last = j - width;
                break;
            }
    for (int j = 0; j < width; j++) {
        if (row[j] == 0) last = j;
        row[j] = static_cast<uint8_t>(std::min<long>(j - last, cap));
    }
    long next = width + 2L * cap + 2;
    if (wrap)
        for (int j = 0; j < width; j++)
            if (row[j] == 0) {
                next = j + width;
                break;
            }
    for (int j = width - 1; j >= 0; j--) {
        if (row[j] == 0) next = j;
        row[j] = static_cast<uint8_t>(std::min<long>(next - j, row[j]));
    }
}

// Multiplies each covered weight by its Euclidean distance to the nearest
// pixel without coverage, over `feather` pixels: 1/feather next to it,
// 1 from feather pixels on. The nearest such pixel lies within feather rows,
// at its own distance along its row; rows beyond the map's edge count as
// covered.
void feather_weights(const map_grid& g, int feather, int threads, weight_scratch& s,
                     std::vector<float>& weight)
{
    const size_t w = static_cast<size_t>(g.width);
    const bool wrap = g.projection == map_projection::equatorial;
    run_parallel_rows(g.height, threads, [&](int first, int end) {
        for (int i = first; i < end; i++)
            row_distance(s.along.data() + i * w, g.width, wrap, feather);
    });
    const int full = feather * feather;
    run_parallel_rows(g.height, threads, [&](int first, int end) {
        for (int i = first; i < end; i++) {
            const int lo = std::max(0, i - feather + 1);
            const int hi = std::min(g.height - 1, i + feather - 1);
            for (size_t j = 0; j < w; j++) {
                if (s.along[i * w + j] == 0) continue;
                int best = full;
                for (int r = lo; r <= hi; r++) {
                    const int h = s.along[r * w + j];
                    const int d = (r - i) * (r - i) + h * h;
                    if (d < best) best = d;
                }
                if (best < full)
                    weight[i * w + j] *=
                        static_cast<float>(std::sqrt(static_cast<double>(best)) / feather);
            }
        }
    });
}

}  // namespace

void emission_cosines(const map_grid& grid, double cm, double b0, std::vector<double>& mu)
{
    mu.assign(static_cast<size_t>(grid.width) * grid.height, 0.0);
    for_each_cosine(grid, cm, b0, 1, [&](int i, int j, double z3) {
        mu[static_cast<size_t>(i) * grid.width + j] = z3;
    });
}

long long map_weights(const map_grid& grid, double cm, double b0, const uint8_t* data,
                      const weight_rules& rules, std::vector<float>& weight,
                      weight_scratch& scratch)
{
    const size_t w = static_cast<size_t>(grid.width);
    const size_t n = w * static_cast<size_t>(grid.height);
    weight.assign(n, 0.0f);
    scratch.along.assign(n, 0);
    const double min_mu = std::cos(rules.max_emission * deg_to_rad);
    for_each_cosine(grid, cm, b0, rules.threads, [&](int i, int j, double z3) {
        const size_t p = static_cast<size_t>(i) * w + j;
        if (data[p] == 0 || !(z3 >= min_mu) || !(z3 > 0)) return;
        weight[p] = emission_weight(z3, rules.power);
        scratch.along[p] = 1;
    });

    const int feather = std::clamp(rules.feather, 1, max_feather);
    if (feather > 1) feather_weights(grid, feather, rules.threads, scratch, weight);
    long long covered = 0;
    for (size_t p = 0; p < n; p++) covered += scratch.along[p] != 0;
    return covered;
}
