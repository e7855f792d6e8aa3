// Evaluating the IAU rotation models: pole direction and prime meridian at a time.
#pragma once

#include "planet_constants.h"

namespace ephem
{

// Pole and prime meridian at one instant, degrees, ICRF.
struct orientation {
    double pole_ra;
    double pole_dec;
    double w;
};

// Value of a rotation model term sum at `days` from J2000.0 TDB, degrees (W not reduced to
// 0...360).
double evaluate_angle(const angle_model& model, double days);

// The planet's pole with meridian model `w` (its IAU W or one of its systems) at `days` from
// J2000.0 TDB. For the planet as seen, `days` is the time the light left it, t - tau.
orientation orientation_at(const planet_constants& planet, const angle_model& w, double days);

}  // namespace ephem
