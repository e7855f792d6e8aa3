// Polar map: the northern or southern polar region in an azimuthal
// equidistant layout, the pole at the centre of a square map, GPP degrees of
// latitude per pixel outwards, the longitude given by the direction.
#pragma once

#include "kept_sample.h"
#include "map_layout.h"
#include "rgb_image.h"

struct polar_map_params {
    int nflag;        // +1 northern map, -1 southern map
    double cm;        // central meridian, degrees
    double b0;        // inclination, radians
    double delta;     // angular range on the disk, radians
    double gpp;       // degrees per map pixel
    double beta;      // limb-darkening coefficient
    double xq, yq;    // disk centre in the image, pixels
    double posangle;  // position angle of the polar axis, radians
    double rp;        // radius of the disk, pixels
};

// Fills the visible pixels of the size x size map (size even), then marks
// the pole with a small green cross when the map is at least 3 x 3. The
// kept sample as in project_equatorial; rows are filled on up to `threads`
// threads, and the map is the same for any. `handed` as project_equatorial's
// (the rows of the top half come as they are filled, the bottom half's once
// the rings by the pole are).
void project_polar(const polar_map_params& view, const rgb_image& img, rgb_image& map,
                   unsigned char rgb[3], int threads, const finished_rows& handed = {});
