// How the frame behind a map saw and lit each of its pixels: the cosines of
// the emission angle (mu) and of the incidence angle (mu0) at every map
// pixel, from the observation its record names (CM, B0, the Sun) on the body
// its rows stand on (the spheroid in planetographic or planetocentric
// latitude; a sphere for the classic rows).
#pragma once

#include "map_layout.h"
#include "observation.h"
#include "spheroid.h"

struct map_angles {
    map_grid grid;
    latitude_kind latitude = latitude_kind::graphic;
    double flattening = 0;        // of the body the rows stand on (classic: 0)
    double earth[3] = {1, 0, 0};  // the directions of the Earth and the Sun in the body frame
    double sun[3] = {1, 0, 0};
};

// cm, b0 in degrees; the Sun at its planetocentric latitude and west
// longitude.
map_angles make_map_angles(const map_grid& grid, latitude_kind latitude, double flattening,
                           double cm, double b0, const sun_point& sun);

// mu and mu0 along row i into mu[0 ... width-1] and mu0[0 ... width-1]; -1
// for both where the row's pixel is no point of the globe (beyond the far
// pole of a polar map).
void map_row_angles(const map_angles& a, int i, double* mu, double* mu0);
