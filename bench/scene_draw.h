// The random sweeps' pieces: a seeded generator of the scenes' parameters
// (the same scenes on every machine) and the quantiles of their errors.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// A linear congruential generator (Knuth's MMIX constants), its top 53 bits a
// double.
struct draw {
    uint64_t state;
    double next()  // uniform in [0, 1)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
    }
};

// The q-quantile of `v` (the value below which a fraction q lies), NaN for
// none.
inline double quantile(std::vector<double> v, double q)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}
