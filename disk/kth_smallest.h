// The k-th smallest of many values: counted first into bins over their range, then the one bin
// that holds it searched. The value std::nth_element gives, for a fraction of its cost on the
// tens of thousands of samples of the sky.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The k-th smallest (from 0) of v, k < v.size(), the values finite; the order of v changes.
inline double kth_smallest(std::vector<double>& v, std::size_t k)
{
    // Below this many values the search itself is as quick as counting.
    constexpr std::size_t few = 2048;
    constexpr int bins = 4096;
    const auto at_k = v.begin() + static_cast<std::ptrdiff_t>(k);
    if (v.size() <= few) {
        std::nth_element(v.begin(), at_k, v.end());
        return *at_k;
    }
    const auto [lo_it, hi_it] = std::minmax_element(v.begin(), v.end());
    const double lo = *lo_it, hi = *hi_it;
    if (!(hi > lo)) return lo;
    // A value's bin, floor((x - lo) * scale), never falls as the value rises: the bins below
    // the one that holds the k-th value hold only smaller or equal values, those above only
    // larger or equal ones.
    const double scale = (bins - 1) / (hi - lo);
    auto bin_of = [&](double x) { return std::min(bins - 1, static_cast<int>((x - lo) * scale)); };
    std::vector<std::size_t> count(bins, 0);
    for (double x : v) ++count[bin_of(x)];
    std::size_t below = 0;
    int b = 0;
    while (below + count[b] <= k) below += count[b++];
    const auto end = std::partition(v.begin(), v.end(), [&](double x) { return bin_of(x) == b; });
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(k - below);
    std::nth_element(v.begin(), at, end);
    return *at;
}
