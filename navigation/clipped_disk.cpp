#include "clipped_disk.h"

#include <algorithm>
#include <cmath>

double clipped_fraction(const frame& f, const frame_navigation& n)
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
            const uint16_t* v = f.rgb.data() + (static_cast<size_t>(py) * f.width + px) * 3;
            on_disk++;
            clipped += v[0] == white || v[1] == white || v[2] == white;
        }
    }
    return on_disk > 0 ? static_cast<double>(clipped) / static_cast<double>(on_disk) : 0;
}
