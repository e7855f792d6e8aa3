// Literal, pixel-by-pixel transcriptions of the two map projections, with
// every trigonometric value computed where the formulas name it. The
// programs' own projections hoist row and column factors; these keep them
// honest byte for byte.
#pragma once

#include "project_equatorial.h"
#include "project_polar.h"

// Where the map pixel (row i, column j) samples the image and with which
// limb-darkening factor; false when the pixel is not mapped.
bool reference_equatorial_point(const equatorial_map_params& v, int map_width, int map_height,
                                int i, int j, double& x5, double& y5, double& cl);
bool reference_polar_point(const polar_map_params& v, int size, int i, int j, double& x, double& y,
                           double& cl);

void reference_equatorial(const equatorial_map_params& v, const rgb_image& img, rgb_image& map,
                          unsigned char rgb[3]);

void reference_polar(const polar_map_params& v, const rgb_image& img, rgb_image& map,
                     unsigned char rgb[3]);
