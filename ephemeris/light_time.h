// The light-time loop: where the planet was when the light seen at the Earth left it.
#pragma once

#include "time_scales.h"
#include "vec3.h"

namespace ephem
{

struct light_path {
    vec3 planet;             // heliocentric at t - tau, au
    vec3 rho;                // Earth at t to planet at t - tau, au
    double distance_au;      // |rho|
    double light_time_days;  // tau
};

// The planet as seen at t: rho = Pl(t - tau) - E(t), tau = |rho| / c, iterated three times.
light_path trace_light(int plan94_index, const julian_date& tdb, const vec3& earth);

}  // namespace ephem
