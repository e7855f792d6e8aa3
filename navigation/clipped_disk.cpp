#include "clipped_disk.h"

#include <algorithm>
#include <cmath>

#include "frame_samples.h"

namespace
{

template <class Frame>
double clipped_of(const Frame& f, const frame_navigation& n)
{
    constexpr uint16_t white = 65535;
    const double r = std::max(n.ra, n.rp);
    const double step = std::max(1.0, r / 120);
    long long on_disk = 0, clipped = 0;
    for (double y = n.yc - r; y <= n.yc + r; y += step) {
        const long py = std::lround(y);
        if (py < 0 || py >= f.height) continue;
        for (double x = n.xc - r; x <= n.xc + r; x += step) {
            const long px = std::lround(x);
            if (px < 0 || px >= f.width) continue;
            surface_point s;
            if (!frame_to_planet(n, x, y, s) || s.ring_in_front) continue;
            const size_t v = (static_cast<size_t>(py) * f.width + px) * 3;
            on_disk++;
            clipped += frame_sample(f, v) == white || frame_sample(f, v + 1) == white ||
                       frame_sample(f, v + 2) == white;
        }
    }
    return on_disk > 0 ? static_cast<double>(clipped) / static_cast<double>(on_disk) : 0;
}

}  // namespace

double clipped_fraction(const frame& f, const frame_navigation& n)
{
    return clipped_of(f, n);
}

double clipped_fraction(const rgb_image& store, const frame_navigation& n)
{
    return clipped_of(store, n);
}
