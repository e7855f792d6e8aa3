// Heliocentric positions of the Earth and the planets (ERFA's planetary theory, ICRS).
#pragma once

#include "time_scales.h"
#include "vec3.h"

namespace ephem
{

struct earth_state {
    vec3 position;              // heliocentric, ICRS, au
    vec3 barycentric_velocity;  // au/day, for the annual aberration
};

earth_state earth_at(const julian_date& tdb);

// Heliocentric position of planet `plan94_index` (eraPlan94 numbering), ICRS, au. eraPlan94 gives
// the J2000 mean equator and equinox; the frame bias brings it to the ICRS, the frame of eraEpv00.
vec3 planet_at(int plan94_index, const julian_date& tdb);

}  // namespace ephem
