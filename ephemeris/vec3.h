// Three-vectors and the few operations the ephemeris needs on them.
#pragma once

#include <array>

namespace ephem
{

// Cartesian vector (au, or a unit direction) and rotation matrix, laid out as ERFA takes them.
using vec3 = std::array<double, 3>;

struct mat3 {
    double r[3][3];
};

}  // namespace ephem
