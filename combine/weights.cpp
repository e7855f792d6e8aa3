#include "weights.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "angles.h"
#include "parallel_rows.h"

namespace
{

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

long long prepare_weights(const layer_geometry& g, const uint8_t* data, const weight_rules& rules,
                          weight_scratch& s)
{
    const size_t w = static_cast<size_t>(g.width);
    s.along.resize(w * g.height);
    const double min_mu = std::cos(rules.max_emission * deg_to_rad);
    const int feather = feather_of(rules);
    const bool wrap = g.wraps;
    // Each row's count kept apart and summed at the end (whole numbers: the
    // same in any order).
    std::vector<long long> covered_in(static_cast<size_t>(g.height), 0);
    parallel_rows(g.height, default_band_rows, rules.threads, [&](int first, int end) {
        std::vector<double> z3(w);
        for (int i = first; i < end; i++) {
            g.cosines(i, z3.data());
            uint8_t* row = s.along.data() + i * w;
            const uint8_t* has = data + i * w;
            long long count = 0;
            for (size_t j = 0; j < w; j++) {
                row[j] = has[j] != 0 && z3[j] >= min_mu && z3[j] > 0;
                count += row[j];
            }
            covered_in[static_cast<size_t>(i)] = count;
            if (feather > 1) row_distance(row, g.width, wrap, feather);
        }
    });
    long long covered = 0;
    for (const long long n : covered_in) covered += n;
    return covered;
}

void row_weights(const layer_geometry& g, const weight_rules& rules, const weight_scratch& s, int i,
                 double* z3, float* out)
{
    const size_t w = static_cast<size_t>(g.width);
    g.cosines(i, z3);
    const int feather = feather_of(rules);
    const int full = feather * feather;
    // The nearest pixel without weight lies within feather rows, at its own
    // distance along its row; rows beyond the map's edge count as covered.
    const int lo = std::max(0, i - feather + 1);
    const int hi = std::min(g.height - 1, i + feather - 1);
    const uint8_t* along = s.along.data();
    if (feather > 1) {
        // The least squared distance of each pixel, a row at a time, into
        // `out` first (whole numbers below 2^24: exact as floats).
        for (size_t j = 0; j < w; j++) out[j] = static_cast<float>(full);
        for (int r = lo; r <= hi; r++) {
            const uint8_t* h = along + r * w;
            const int across = (r - i) * (r - i);
            for (size_t j = 0; j < w; j++)
                out[j] = std::min(out[j], static_cast<float>(across + h[j] * h[j]));
        }
    }
    const uint8_t* here = along + i * w;
    for (size_t j = 0; j < w; j++) {
        if (here[j] == 0) {
            out[j] = 0;
            continue;
        }
        float weight = emission_weight(z3[j], rules.power);
        if (feather > 1) {
            const int best = static_cast<int>(out[j]);
            if (best < full)
                weight *= static_cast<float>(std::sqrt(static_cast<double>(best)) / feather);
        }
        out[j] = weight;
    }
}

row_weights_fn layer_weigher(const layer_geometry& g, const weight_rules& rules,
                             const weight_scratch& scratch)
{
    return [&g, &rules, &scratch](int row, float* out) {
        std::vector<double> mu(static_cast<size_t>(g.width));
        row_weights(g, rules, scratch, row, mu.data(), out);
    };
}

long long layer_weights(const layer_geometry& g, const uint8_t* data, const weight_rules& rules,
                        std::vector<float>& weight, weight_scratch& scratch)
{
    const long long covered = prepare_weights(g, data, rules, scratch);
    const size_t w = static_cast<size_t>(g.width);
    weight.assign(w * g.height, 0.0f);
    std::vector<double> mu(w);
    for (int i = 0; i < g.height; i++)
        row_weights(g, rules, scratch, i, mu.data(), weight.data() + i * w);
    return covered;
}
