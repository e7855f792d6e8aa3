// The disk as seen from the Earth: apparent diameters, phase angle and illuminated fraction.
#pragma once

#include "planet_constants.h"
#include "vec3.h"

namespace ephem
{

// Sun-planet-Earth angle, degrees, from the heliocentric planet and rho (Earth to planet).
double phase_angle(const vec3& planet, const vec3& rho);

// Illuminated fraction of the disk, (1 + cos i) / 2.
double illuminated_fraction(double phase_angle_deg);

struct apparent_diameters {
    double equatorial;  // arcseconds
    double polar;       // arcseconds, as foreshortened by the tilt DE
};

apparent_diameters apparent_size(const planet_constants& planet, double distance_au, double de_deg);

}  // namespace ephem
