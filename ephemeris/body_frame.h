// The planet-fixed frame: sub-Earth and sub-solar points from the pole and prime meridian.
#pragma once

#include "rotation_model.h"
#include "vec3.h"

namespace ephem
{

// A point on the planet, planetocentric latitude and west longitude, degrees.
struct surface_point {
    double latitude;
    double west_longitude;  // 0...360
};

// ICRS to body-fixed: M = R3(W) R1(90 - delta0) R3(90 + alpha0).
mat3 body_fixed_matrix(const orientation& o);

// The point of the surface under `direction` (ICRS, from the planet's centre towards the Earth or
// the Sun).
surface_point sub_point(const orientation& o, const vec3& direction);

}  // namespace ephem
