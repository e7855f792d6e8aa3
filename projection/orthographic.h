// The orthographic step every map projection shares: a point of the unit
// sphere, seen from the observer, to its place on the disk in the image, and
// the sample taken there.
//
// Viewer frame: x3 towards the east limb, y3 towards the north pole, z3
// towards the observer; the disk is the unit circle of (x3, y3) stretched to
// the radii ra (along x3) and rp (along y3), turned by the position angle.
#pragma once

#include <cmath>

#include "limb_darkening.h"
#include "rgb_image.h"

// Points closer to the limb than this, along either disk axis, are not
// mapped: there the surface is seen edge-on, a pixel of the image spans a
// wide strip of longitude or latitude and the limb's blur dominates.
constexpr double limb_cutoff = 0.9999;

// Where the disk lies in the image.
struct disk_placement {
    double xq, yq;          // centre, pixels
    double ra, rp;          // equatorial and polar radius, pixels
    double cos_pa, sin_pa;  // of the position angle, counterclockwise as displayed
};

// Whether a viewer-frame point is on the near hemisphere and inside the
// limb cutoff; tested in this order, each test as written.
inline bool in_front_of_limb(double x3, double y3, double z3)
{
    if (!(std::fabs(x3) < limb_cutoff)) return false;
    if (!(std::fabs(y3) < limb_cutoff)) return false;
    return z3 >= 0;
}

// The image position of the viewer-frame point (x3, y3).
inline void place_on_disk(const disk_placement& d, double x3, double y3, double& x, double& y)
{
    const double x4 = d.ra * x3;
    const double y4 = d.rp * y3;
    x = d.xq + x4 * d.cos_pa - y4 * d.sin_pa;
    y = d.yq - x4 * d.sin_pa - y4 * d.cos_pa;
}

// Samples the image at the point (x3, y3) into `kept` (a position the
// sampler can't reach leaves the previous sample there) and stores it into
// `out`, corrected for limb darkening. False when the sample was kept.
inline bool map_sample(const rgb_image& img, const disk_placement& d, double beta, double x3,
                       double y3, unsigned char kept[3], unsigned char out[3])
{
    const double cl = limb_darkening_factor(beta, x3, y3);
    double x, y;
    place_on_disk(d, x3, y3, x, y);
    const bool sampled = bilin_intp(img, x, y, kept);
    store_corrected(out, kept, cl);
    return sampled;
}
