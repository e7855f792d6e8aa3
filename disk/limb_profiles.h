// Brightness profiles across the limb along rays from the disk's centre, and the sub-pixel
// position of the planet's edge on each.
#pragma once

#include <cmath>
#include <vector>

#include "frame.h"
#include "limb_ellipse.h"
#include "sky_estimate.h"

struct limb_point {
    point2 p;           // the edge: steepest outward fall of the smoothed profile
    double angle = 0;   // of the ray, radians counterclockwise from the right
    double width = 0;   // full width at half maximum of the fall, px
    double inside = 0;  // mean brightness above the sky just inside and outside the edge
    double outside = 0;
    double near = NAN;  // brightness above the sky at the plan's two depths inside the edge
    double far = NAN;
    double dip = 0;  // the lowest 1 px mean above the sky beyond the edge: below zero where a
                     // dark strip of the planet (past the terminator) lies before the sky
};

struct profile_plan {
    ellipse guide;            // where the limb is expected
    double half_window = 10;  // the profile runs this far inside and outside the guide, px
    int rays = 720;
    double contrast = 0;    // the planet's typical brightness above the sky
    double depth_near = 0;  // depths inside the edge, px, where the brightness is also read
    double depth_far = 0;   // (for the limb darkening); 0: not read
};

// One point per ray that crosses an edge falling from the planet's brightness to the sky's:
// the outermost such edge in the window. Rays whose edge lies too close to the frame's border
// for both levels to be measured give none, and so do edges that fall to a level below the
// sky (the terminator or a shadow on the planet) or from a level far below the planet's.
std::vector<limb_point> find_limb_points(const frame& f, const sky_model& sky,
                                         const profile_plan& plan);
