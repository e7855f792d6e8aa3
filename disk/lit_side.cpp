#include "lit_side.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "coarse_disk.h"
#include "sky_estimate.h"

namespace
{

constexpr double smallest_dark_phase_deg = 2;
constexpr double dark_side_margin = 0.15;  // radii beyond the centre

// A sky level as a sample, rounded to nearest.
uint16_t sample_of(double v)
{
    return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0) + 0.5);
}

}  // namespace

bool limb_partly_dark(const sun_on_frame& sun)
{
    return sun.phase_deg >= smallest_dark_phase_deg && std::hypot(sun.dx, sun.dy) > 0;
}

frame lit_side(const frame& f, const sun_on_frame& sun, double ithr)
{
    frame lit = f;
    const double length = std::hypot(sun.dx, sun.dy);
    if (!(length > 0)) return lit;
    const sky_model sky = estimate_sky(f);
    coarse_disk disk;
    if (find_coarse_disk(f, sky, ithr < 0 ? -1 : ithr * 257, disk) != coarse_status::ok) return lit;

    // Per row the dark side is one span of x: (x - cx) * ux + (y - cy) * uy < limit.
    const double ux = sun.dx / length, uy = sun.dy / length;
    const double limit = -dark_side_margin * disk.circle.ra;
    for (int y = 0; y < lit.height; y++) {
        const double rest = limit - (y - disk.circle.y) * uy;  // (x - cx) * ux below this
        int first = 0, last = lit.width;                       // the span [first, last)
        if (ux > 0) {
            last = static_cast<int>(std::clamp(std::ceil(disk.circle.x + rest / ux), 0.0,
                                               static_cast<double>(lit.width)));
        } else if (ux < 0) {
            first = static_cast<int>(std::clamp(std::floor(disk.circle.x + rest / ux) + 1, 0.0,
                                                static_cast<double>(lit.width)));
        } else if (!(0 < rest)) {
            last = 0;
        }
        uint16_t* row = lit.rgb.data() + static_cast<size_t>(y) * lit.width * 3;
        for (int x = first; x < last; x++) {
            if (!((x - disk.circle.x) * ux < rest)) continue;  // the span's rounded ends
            const uint16_t v = sample_of(sky_at(sky, x, y));
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
        }
    }
    return lit;
}
