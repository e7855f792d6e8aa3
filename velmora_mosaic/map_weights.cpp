#include "map_weights.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "angles.h"
#include "polar_grid.h"
#include "run_parallel.h"

namespace
{

// The emission cosine of every pixel of row i of a polar map, pixel by pixel
// as the polar projection places them.
void polar_row(const map_view& v, int i, double* z3)
{
    const map_grid& g = v.grid;
    const bool north = g.projection == map_projection::north;
    const int c = g.width / 2;
    const double row = i - c;
    for (int j = 0; j < g.width; j++) {
        const double col = j - c;
        const double col_az = std::fabs(col) < centre_column_offset ? centre_column_offset : col;
        double lon = std::atan2(row, col_az) * rad_to_deg;
        if (!north) lon = 360 - lon;
        if (lon < 0) lon += 360;
        const double lm = polar_longitude_offset(lon, v.cm);
        double bm = (90 - std::sqrt(col * col + row * row) * g.gpp) * deg_to_rad;
        if (!north) bm = -bm;
        z3[j] = std::cos(bm) * v.cos_b0 * std::cos(lm) - std::sin(bm) * v.sin_b0;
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

int feather_of(const weight_rules& rules)
{
    return std::clamp(rules.feather, 1, max_feather);
}

}  // namespace

map_view make_map_view(const map_grid& grid, double cm, double b0)
{
    map_view v;
    v.grid = grid;
    v.cm = cm;
    v.cos_b0 = std::cos(b0 * deg_to_rad);
    v.sin_b0 = std::sin(b0 * deg_to_rad);
    if (grid.projection == map_projection::equatorial)
        v.equatorial =
            make_equatorial_grid(cm, b0 * deg_to_rad, half_pi, grid.gpp, grid.width, grid.height);
    return v;
}

void row_cosines(const map_view& v, int i, double* z3)
{
    if (v.grid.projection != map_projection::equatorial) {
        polar_row(v, i, z3);
        return;
    }
    // The z3 of the equatorial projection's grid.
    const equatorial_grid& g = v.equatorial;
    const equatorial_row r = grid_row(g, i);
    for (int j = 0; j < g.width; j++) z3[j] = r.z_col * g.cos_dl[j] - r.z_row;
}

void emission_cosines(const map_grid& grid, double cm, double b0, std::vector<double>& mu)
{
    const map_view v = make_map_view(grid, cm, b0);
    mu.assign(static_cast<size_t>(grid.width) * grid.height, 0.0);
    for (int i = 0; i < grid.height; i++)
        row_cosines(v, i, mu.data() + static_cast<size_t>(i) * grid.width);
}

long long prepare_weights(const map_view& v, const uint8_t* data, const weight_rules& rules,
                          weight_scratch& s)
{
    const map_grid& g = v.grid;
    const size_t w = static_cast<size_t>(g.width);
    s.along.resize(w * g.height);
    const double min_mu = std::cos(rules.max_emission * deg_to_rad);
    const int feather = feather_of(rules);
    const bool wrap = g.projection == map_projection::equatorial;
    run_parallel_rows(g.height, rules.threads, [&](int first, int end) {
        std::vector<double> z3(w);
        for (int i = first; i < end; i++) {
            row_cosines(v, i, z3.data());
            uint8_t* row = s.along.data() + i * w;
            const uint8_t* has = data + i * w;
            for (size_t j = 0; j < w; j++) row[j] = has[j] != 0 && z3[j] >= min_mu && z3[j] > 0;
            if (feather > 1) row_distance(row, g.width, wrap, feather);
        }
    });
    long long covered = 0;
    for (const uint8_t d : s.along) covered += d != 0;
    return covered;
}

void row_weights(const map_view& v, const weight_rules& rules, const weight_scratch& s, int i,
                 double* z3, float* out)
{
    const map_grid& g = v.grid;
    const size_t w = static_cast<size_t>(g.width);
    row_cosines(v, i, z3);
    const int feather = feather_of(rules);
    const int full = feather * feather;
    // The nearest pixel without weight lies within feather rows, at its own
    // distance along its row; rows beyond the map's edge count as covered.
    const int lo = std::max(0, i - feather + 1);
    const int hi = std::min(g.height - 1, i + feather - 1);
    const uint8_t* along = s.along.data();
    for (size_t j = 0; j < w; j++) {
        if (along[i * w + j] == 0) {
            out[j] = 0;
            continue;
        }
        float weight = emission_weight(z3[j], rules.power);
        if (feather > 1) {
            int best = full;
            for (int r = lo; r <= hi; r++) {
                const int h = along[r * w + j];
                const int d = (r - i) * (r - i) + h * h;
                if (d < best) best = d;
            }
            if (best < full)
                weight *= static_cast<float>(std::sqrt(static_cast<double>(best)) / feather);
        }
        out[j] = weight;
    }
}

long long map_weights(const map_grid& grid, double cm, double b0, const uint8_t* data,
                      const weight_rules& rules, std::vector<float>& weight,
                      weight_scratch& scratch)
{
    const map_view v = make_map_view(grid, cm, b0);
    const long long covered = prepare_weights(v, data, rules, scratch);
    const size_t w = static_cast<size_t>(grid.width);
    weight.assign(w * grid.height, 0.0f);
    std::vector<double> z3(w);
    for (int i = 0; i < grid.height; i++)
        row_weights(v, rules, scratch, i, z3.data(), weight.data() + i * w);
    return covered;
}
