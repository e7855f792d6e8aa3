// All the values an observer needs to map an image, for one planet at one time.
#pragma once

#include <optional>

#include "planet_constants.h"
#include "time_scales.h"

namespace ephem
{

// What an observer needs to map an image, as seen from the Earth's centre. Degrees unless stated.
struct ephemeris {
    double cm;  // IAU rotation model, west longitude (System III for the giants)
    std::optional<double> cm_iau_east;    // Venus: the IAU's east longitude, 360 - cm
    std::optional<double> cm_system_i;    // Jupiter
    std::optional<double> cm_system_ii;   // Jupiter
    std::optional<double> cm_system_iii;  // Jupiter, Saturn
    double de;                            // planetocentric declination of the Earth
    double ds;                            // planetocentric declination of the Sun
    // The sub-solar point's west longitude, in the system of each CM above.
    double subsolar_lon;
    std::optional<double> subsolar_lon_system_i;
    std::optional<double> subsolar_lon_system_ii;
    std::optional<double> subsolar_lon_system_iii;
    double b0;  // the mapping programs' sign: -de
    double p;   // position angle of the north pole, true equator of date
    double phase_angle;
    double illuminated_fraction;
    double diameter_equatorial;  // arcseconds
    double diameter_polar;       // arcseconds
    double distance_au;          // Earth-planet
    double sun_distance_au;      // Sun-planet
};

ephemeris compute_ephemeris(const planet_constants& planet, const time_scales& time);

}  // namespace ephem
