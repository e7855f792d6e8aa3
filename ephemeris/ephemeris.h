// All the values an observer needs to map an image, for one planet at one time.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "planet_constants.h"
#include "time_scales.h"

namespace ephem
{

// The central meridian and the sub-solar longitude in one of the planet's
// named longitude systems (Jupiter I, II, III; Saturn III), west longitudes.
struct system_meridian {
    std::string_view name;
    double cm;
    double subsolar_lon;
};

// What an observer needs to map an image, as seen from the Earth's centre. Degrees unless stated.
struct ephemeris {
    double cm;  // IAU rotation model, west longitude (System III for the giants)
    std::optional<double> cm_iau_east;     // Venus: the IAU's east longitude, 360 - cm
    std::vector<system_meridian> systems;  // one a system the planet's constants name
    double de;                             // planetocentric declination of the Earth
    double ds;                             // planetocentric declination of the Sun
    double subsolar_lon;                   // the sub-solar point's west longitude, IAU model
    double b0;                             // the mapping programs' sign: -de
    double p;                              // position angle of the north pole, true equator of date
    double phase_angle;
    double illuminated_fraction;
    double diameter_equatorial;  // arcseconds
    double diameter_polar;       // arcseconds
    double distance_au;          // Earth-planet
    double sun_distance_au;      // Sun-planet
};

ephemeris compute_ephemeris(const planet_constants& planet, const time_scales& time);

// CM and sub-solar longitude in the named system; nullopt when the planet has
// no such system.
std::optional<double> system_cm(const ephemeris& e, std::string_view system);
std::optional<double> system_subsolar_lon(const ephemeris& e, std::string_view system);

}  // namespace ephem
