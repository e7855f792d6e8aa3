// One ray from a point on the disk outwards to the limb.
#pragma once

#include "rgb_image.h"

struct limb_ray {
    double rh = 0;  // distance walked, a sum of 0.1 steps
    double xh = 0;  // last position sampled
    double yh = 0;
};

// Walks from (x0, y0) in the direction `angle` (radians, counterclockwise as
// displayed, so the step is (cos, -sin)) in steps of 0.1 pixel, sampling into
// rgb, until a sample is no longer brighter than ithr or the position leaves
// the image. True when the limb was found, false when the walk left the image
// still on the bright disk.
bool walk_to_limb(const rgb_image& img, double x0, double y0, double angle, double ithr,
                  unsigned char rgb[3], limb_ray& ray);
