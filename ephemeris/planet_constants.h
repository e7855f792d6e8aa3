// The planets' constants: radii and IAU rotation models, one table for the five planets.
#pragma once

#include <span>
#include <string_view>

namespace ephem
{

// Time argument of a rotation model term: d days or T Julian centuries from J2000.0 TDB.
enum class time_argument { days, centuries };

enum class periodic_function { sine, cosine };

// amplitude * f(phase + rate * t), all in degrees.
struct periodic_term {
    double amplitude;
    double phase;
    double rate;
    time_argument argument;
};

// constant + rate * t + the periodic terms, in degrees: a pole coordinate or a prime meridian.
struct angle_model {
    double constant;
    double rate;
    time_argument argument;
    periodic_function function;
    std::span<const periodic_term> terms;
};

// A named longitude system of a giant planet (Jupiter I, II, III; Saturn III).
struct meridian_system {
    std::string_view name;
    angle_model w;
};

struct planet_constants {
    std::string_view key;   // lower case, as typed on the command line
    std::string_view name;  // as printed
    int plan94_index;       // planet number of eraPlan94
    double equatorial_radius_km;
    double polar_radius_km;
    angle_model pole_ra;                       // alpha0, ICRF
    angle_model pole_dec;                      // delta0, ICRF
    angle_model prime_meridian;                // IAU W
    std::span<const meridian_system> systems;  // empty but for Jupiter and Saturn
    bool east_longitudes;                      // Venus: the IAU counts its longitudes eastward
    std::string_view default_system = {};      // the system maps use unless told (Jupiter II)
    // Rings in the equatorial plane, inner and outer radius; 0 when none.
    double ring_inner_km = 0;
    double ring_outer_km = 0;
};

// Case-insensitive look-up by name; nullptr when the name is not one of the five planets.
const planet_constants* find_planet(std::string_view name);

}  // namespace ephem
