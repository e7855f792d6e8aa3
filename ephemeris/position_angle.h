// Position angle of the planet's north pole on the sky, on the true equator of date.
#pragma once

#include "heliocentric.h"
#include "rotation_model.h"
#include "time_scales.h"
#include "vec3.h"

namespace ephem
{

// Unit direction of rho as the Earth sees it, with the annual aberration.
vec3 apparent_direction(const vec3& rho, const earth_state& earth);

// GCRS to the true equator and equinox of date (bias, precession and nutation).
mat3 true_equator_of_date(const julian_date& tt);

// Position angle of the north pole, degrees 0...360, from the north of the frame `to_date` leads
// to, towards the east.
double position_angle(const orientation& o, const vec3& direction, const mat3& to_date);

}  // namespace ephem
