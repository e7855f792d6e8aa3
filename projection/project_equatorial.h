// Equatorial map: every column one longitude, every row one latitude, the
// whole globe, filled backwards from each map pixel to the image.
#pragma once

#include "kept_sample.h"
#include "map_layout.h"
#include "rgb_image.h"

struct equatorial_map_params {
    double cm;        // central meridian, degrees
    double b0;        // inclination of the equator against the line of sight, radians
    double delta;     // angular range on the disk, radians
    double gpp;       // degrees per map pixel
    double beta;      // limb-darkening coefficient
    double xq, yq;    // disk centre in the image, pixels
    double posangle;  // position angle of the equator, radians
    double ra, rp;    // equatorial and polar radius, pixels
};

// Fills the visible, mapped pixels of map; the others keep their colour.
// A pixel whose image point the sampler can't reach takes the last sample
// taken before it in row order (before the first, the one in rgb), corrected
// by its own limb-darkening factor; rgb is left holding the last sample.
// Rows are filled on up to `threads` threads; the map is the same for any.
// `handed`, when given, is called with each run of rows as they are final,
// in order from the top (while later rows are still being filled).
void project_equatorial(const equatorial_map_params& view, const rgb_image& img, rgb_image& map,
                        unsigned char rgb[3], int threads, const finished_rows& handed = {});
