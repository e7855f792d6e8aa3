#include "lit_side.h"

#include <cmath>
#include <cstdint>

namespace
{

constexpr double smallest_dark_phase_deg = 2;
constexpr double dark_side_margin = 0.15;  // radii beyond the centre

}  // namespace

bool limb_partly_dark(const sun_on_frame& sun)
{
    return sun.phase_deg >= smallest_dark_phase_deg && std::hypot(sun.dx, sun.dy) > 0;
}

frame lit_side(const frame& f, const disk_fit& near, const sun_on_frame& sun)
{
    frame lit = f;
    const double length = std::hypot(sun.dx, sun.dy);
    if (!(length > 0)) return lit;
    const double ux = sun.dx / length, uy = sun.dy / length;
    const double limit = -dark_side_margin * near.ra;
    const uint16_t sky =
        static_cast<uint16_t>(std::lround(std::fmax(0.0, std::fmin(near.sky, 255.0)) * 257));
    for (int y = 0; y < lit.height; y++) {
        uint16_t* row = lit.rgb.data() + static_cast<size_t>(y) * lit.width * 3;
        const double ry = (y - near.y) * uy;
        for (int x = 0; x < lit.width; x++) {
            if ((x - near.x) * ux + ry >= limit) continue;
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = sky;
        }
    }
    return lit;
}
