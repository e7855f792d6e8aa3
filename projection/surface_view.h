// A surface point turned into the observer's frame: the arithmetic of the
// map projections, for code that needs where a map pixel lies on the disk.
//
// The observer looks from latitude -B0 above the central meridian CM; x3
// points to the east limb, y3 to the north limb and z3 towards the observer,
// so z3 is also the cosine of the emission angle of a visible point.
#pragma once

#include <cmath>

#include "angles.h"

// CM - lm (degrees) of smallest magnitude, in radians; at exactly +-180 the
// plain difference stays.
inline double longitude_difference(double cm, double lm)
{
    double dl = cm - lm;
    const double dl1 = dl + 360;
    const double dl2 = dl - 360;
    if (std::fabs(dl1) < std::fabs(dl)) dl = dl1;
    if (std::fabs(dl2) < std::fabs(dl)) dl = dl2;
    return dl * deg_to_rad;
}

// z3 of the point at latitude bm and longitude difference dl (through their
// sines and cosines) seen at inclination b0, as the equatorial projection
// writes it.
inline double view_z3(double cos_b0, double sin_b0, double cos_bm, double sin_bm, double cos_dl)
{
    return cos_b0 * cos_bm * cos_dl - sin_b0 * sin_bm;
}
