// The binned search for the k-th smallest value against std::nth_element: values spread evenly,
// on few levels with many alike (8-bit samples), of both signs, with a far outlier that puts
// nearly all into one bin, and counts on either side of where the binning starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "kth_smallest.h"

namespace
{

struct values_case {
    const char* name;
    std::size_t count;
    std::function<double(std::size_t, uint64_t)> value;  // i-th value from a random draw
};

uint64_t draw(uint64_t& state)
{
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 11;
}

}  // namespace

TEST(KthSmallest, SameValueAsNthElement)
{
    const std::vector<values_case> cases = {
        {"uniform", 60000, [](std::size_t, uint64_t r) { return (r % 1000003) * 0.37; }},
        {"8-bit levels", 50000,
         [](std::size_t, uint64_t r) { return std::fabs(static_cast<double>(r % 41) - 20) * 257; }},
        {"both signs", 20000, [](std::size_t, uint64_t r) { return (r % 20001) / 7.0 - 1400; }},
        {"one far outlier", 30000,
         [](std::size_t i, uint64_t r) { return i == 777 ? 1e12 : (r % 5000) * 0.01; }},
        {"all alike but one", 10000,
         [](std::size_t i, uint64_t) { return i == 5 ? -3.0 : 2570.0; }},
        {"just above the few", 2049, [](std::size_t, uint64_t r) { return (r % 97) * 1.5; }},
        {"the few", 2048, [](std::size_t, uint64_t r) { return (r % 97) * 1.5; }},
        {"one", 1, [](std::size_t, uint64_t) { return 4.25; }},
    };
    for (const values_case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t state = 12345;
        std::vector<double> v(c.count);
        for (std::size_t i = 0; i < c.count; ++i) v[i] = c.value(i, draw(state));
        for (double q : {0.0, 0.05, 0.2, 0.5, 0.75, 1.0}) {
            SCOPED_TRACE(q);
            const std::size_t k = static_cast<std::size_t>(q * (c.count - 1));
            std::vector<double> ref = v, ours = v;
            std::nth_element(ref.begin(), ref.begin() + static_cast<std::ptrdiff_t>(k), ref.end());
            EXPECT_EQ(kth_smallest(ours, k), ref[k]);
            // The values are kept, in another order.
            std::sort(ours.begin(), ours.end());
            std::sort(ref.begin(), ref.end());
            EXPECT_EQ(ours, ref);
        }
    }
}
