#include "lit_side.h"

#include <cmath>
#include <cstdint>

#include "coarse_disk.h"
#include "sky_estimate.h"

namespace
{

constexpr double smallest_dark_phase_deg = 2;
constexpr double dark_side_margin = 0.15;  // radii beyond the centre

uint16_t sample_of(double v)
{
    return static_cast<uint16_t>(std::lround(std::fmax(0.0, std::fmin(v, 65535.0))));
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

    const double ux = sun.dx / length, uy = sun.dy / length;
    const double limit = -dark_side_margin * disk.circle.ra;
    for (int y = 0; y < lit.height; y++) {
        uint16_t* row = lit.rgb.data() + static_cast<size_t>(y) * lit.width * 3;
        const double ry = (y - disk.circle.y) * uy;
        for (int x = 0; x < lit.width; x++) {
            if ((x - disk.circle.x) * ux + ry >= limit) continue;
            const uint16_t v = sample_of(sky_at(sky, x, y));
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
        }
    }
    return lit;
}
