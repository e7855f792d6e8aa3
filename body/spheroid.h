// The planet as the body it is: an oblate spheroid with the IAU radii
// (equatorial a, polar c, flattening f = 1 - c / a), and the three latitudes
// on it (planetographic, planetocentric, and the parametric latitude of the
// classic programs' stretched sphere), each to the others and back.
//
// Planetographic (graphic): the angle between the surface normal and the
// equatorial plane, what observers' maps use. Planetocentric (centric): the
// angle of the radius to the point, tan(centric) = (1 - f)^2 tan(graphic).
// Parametric: tan(parametric) = (1 - f) tan(graphic); the stretched sphere's
// latitude for a planet seen from its equatorial plane.
// Source: the IAU Working Group on Cartographic Coordinates and Rotational
// Elements, 2015 report (Archinal et al. 2018), for the radii and the
// definitions.
#pragma once

#include <optional>
#include <string_view>

#include "planet_constants.h"

// A planet flattened by more than this shows the direction of its axis in the
// outline of its disk (Jupiter 0.065, Saturn 0.098; Mars' 0.006 does not).
constexpr double visible_flattening = 0.03;

// f = 1 - c / a of the planet's IAU radii.
double planet_flattening(const ephem::planet_constants& planet);

// The apparent polar radius of the disk over its equatorial radius, for a
// spheroid of flattening f seen from planetocentric declination -b0
// (degrees): sqrt((1 - f)^2 cos^2 DE + sin^2 DE).
double apparent_polar_ratio(double flattening, double b0_deg);
// The same for the planet, from its radii: sqrt(c^2 cos^2 DE + a^2 sin^2 DE) / a.
double apparent_polar_ratio(const ephem::planet_constants& planet, double b0_deg);

// The flattening of the spheroid whose disk, seen from -b0, has the polar
// ratio `ratio` (rp / ra); 0 when the ratio is 1 or more, nullopt when no
// spheroid gives it (a ratio below |sin DE|).
std::optional<double> flattening_from_ratio(double ratio, double b0_deg);

// The latitudes, radians in and out; the pole stays the pole.
double centric_from_graphic(double graphic, double flattening);
double graphic_from_centric(double centric, double flattening);
double parametric_from_graphic(double graphic, double flattening);
double graphic_from_parametric(double parametric, double flattening);

// How a map's rows read latitude.
enum class latitude_kind { graphic, centric, classic };

// "graphic", "centric", "classic"; nullopt for other text.
const char* latitude_name(latitude_kind kind);
std::optional<latitude_kind> latitude_from_name(std::string_view name);
