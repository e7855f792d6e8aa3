#include "view_direction.h"

#include <cmath>

#include "angles.h"
#include "equatorial_grid.h"

void view_direction(double cm, double b0, double lat, double lon, double out[3])
{
    const double bm = lat * deg_to_rad;
    const double dl = longitude_difference(cm, lon);
    out[0] = std::cos(bm) * std::sin(dl);
    out[1] = std::cos(b0) * std::sin(bm) + std::sin(b0) * std::cos(bm) * std::cos(dl);
    out[2] = std::cos(b0) * std::cos(bm) * std::cos(dl) - std::sin(b0) * std::sin(bm);
}
