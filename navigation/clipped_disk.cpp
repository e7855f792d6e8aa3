#include "clipped_disk.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame_samples.h"
#include "parallel_rows.h"

namespace
{

// The grid's coordinates along one axis, from `from` by `step` while within
// `to` (each the sum of the steps before it, as a loop adds them).
std::vector<double> grid_line(double from, double to, double step)
{
    std::vector<double> at;
    for (double v = from; v <= to; v += step) at.push_back(v);
    return at;
}

template <class Frame>
double clipped_of(const Frame& f, const frame_navigation& n, int threads)
{
    constexpr uint16_t white = 65535;
    const double r = std::max(n.ra, n.rp);
    const double step = std::max(1.0, r / 120);
    const std::vector<double> ys = grid_line(n.yc - r, n.yc + r, step);
    const std::vector<double> xs = grid_line(n.xc - r, n.xc + r, step);
    // Counted by the grid's rows on threads; the counts are whole numbers,
    // their sum the same in any order.
    std::vector<long long> on_disk(ys.size(), 0), clipped(ys.size(), 0);
    parallel_rows(static_cast<int>(ys.size()), 1, threads, [&](int first, int end) {
        for (int k = first; k < end; k++) {
            const double y = ys[k];
            const long py = std::lround(y);
            if (py < 0 || py >= f.height) continue;
            for (const double x : xs) {
                const long px = std::lround(x);
                if (px < 0 || px >= f.width) continue;
                surface_point s;
                if (!frame_to_planet(n, x, y, s) || s.ring_in_front) continue;
                const size_t v = (static_cast<size_t>(py) * f.width + px) * 3;
                on_disk[k]++;
                clipped[k] += frame_sample(f, v) == white || frame_sample(f, v + 1) == white ||
                              frame_sample(f, v + 2) == white;
            }
        }
    });
    long long seen = 0, white_seen = 0;
    for (size_t k = 0; k < ys.size(); k++) {
        seen += on_disk[k];
        white_seen += clipped[k];
    }
    return seen > 0 ? static_cast<double>(white_seen) / static_cast<double>(seen) : 0;
}

}  // namespace

double clipped_fraction(const frame& f, const frame_navigation& n, int threads)
{
    return clipped_of(f, n, threads);
}

double clipped_fraction(const rgb_image& store, const frame_navigation& n, int threads)
{
    return clipped_of(store, n, threads);
}
