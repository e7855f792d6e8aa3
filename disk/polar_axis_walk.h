// Disk geometry from one point on the northern and one on the southern limb:
// the polar axis through them, and the walk along it to the real limb.
#pragma once

#include "rgb_image.h"

// Position angle of the polar axis, radians in -pi/2...pi/2: the arctangent
// of (xls - xln) / (yls - yln). Points level with each other give the limit
// of the arctangent, with the sign of xls - xln.
double polar_axis_angle(double xln, double yln, double xls, double yls);

struct polar_walk {
    double rp = 0;  // half the distance of the two limb positions found
    double xq = 0;  // their midpoint: the refined centre
    double yq = 0;
};

// Walks from (xh0, yh0) along the polar axis, first towards the top of the
// image, then the other way, each until a sample is no longer brighter than
// ithr. False when a walk leaves the image still on the bright disk (the
// second walk then doesn't run).
bool walk_polar_axis(const rgb_image& img, double xh0, double yh0, double posangle, double ithr,
                     unsigned char rgb[3], polar_walk& result);
