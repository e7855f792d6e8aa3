// How obliquely the observation behind a map saw each of its pixels: the
// cosine of the emission angle (mu) at every map pixel, for the central
// meridian and inclination the map was made with, on the body its rows stand
// on (the classic stretched sphere, or the spheroid in planetographic or
// planetocentric latitude).
#pragma once

#include <vector>

#include "equatorial_grid.h"
#include "map_layout.h"
#include "spheroid.h"

// A map's grid as one observation saw it.
struct map_sight {
    map_grid grid;
    double cm = 0;  // degrees
    double cos_b0 = 1, sin_b0 = 0;
    equatorial_grid equatorial;  // the projection's grid, for classic equatorial maps
    latitude_kind latitude = latitude_kind::classic;
    double flattening = 0;
    double earth[3] = {1, 0, 0};  // the direction of the Earth in the body frame
};

// cm and b0 in degrees; the classic stretched sphere unless told otherwise.
map_sight make_map_sight(const map_grid& grid, double cm, double b0,
                         latitude_kind latitude = latitude_kind::classic, double flattening = 0);

// The emission cosine along row i into mu[0 ... width-1], each pixel as the
// map's projection places it: 1 at the disk centre, 0 at the limb, negative
// on the far side.
void map_row_cosines(const map_sight& s, int i, double* mu);

// Every row of map_row_cosines as one plane, for tests and reports.
void map_emission_cosines(const map_grid& grid, double cm, double b0, std::vector<double>& mu,
                          latitude_kind latitude = latitude_kind::classic, double flattening = 0);
