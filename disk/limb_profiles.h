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
    double dip = 0;      // the lowest 1 px mean above the sky beyond the edge: below zero where a
                         // dark strip of the planet (past the terminator) lies before the sky
    bool night = false;  // the faint limb of a night side
    // Inside the edge, within a few of its widths: the highest 1 px mean above the sky, and the
    // lowest deeper in than that. A lowest near zero marks a lit band thinner than the blur
    // spreads (the horn of a crescent, a strip of lit planet before a shadow); NAN: too little
    // profile inside.
    double inside_high = NAN, inside_low = NAN;
    // The profile itself, when the plan keeps it: brightness above the sky every profile_step
    // px along the ray from the guide's centre, the first sample `profile_start` px out.
    std::vector<double> profile;
    double profile_start = 0;
};

struct profile_plan {
    ellipse guide;            // where the limb is expected
    double half_window = 10;  // the profile runs this far inside and outside the guide, px
    int rays = 720;
    double contrast = 0;  // the planet's typical brightness above the sky
    // 0: the first look, with a wide window: the edge must have the bright planet inside it
    // somewhere in the window, and of the edges that fall to the sky the outermost one as sharp
    // as the limb is taken (a glow around the planet falls as well, but slowly). Above 0: the
    // limb's width, px, known from the first look; the guide then lies on the limb and any
    // edge that falls to the sky and stands clear of the noise is taken, the faint limb of a
    // night side or of a strongly darkened limb too.
    double limb_width = 0;
    // Each profile sample the mean of this many samples across the ray, 1 px apart: the gap
    // between the rays of a large disk filled, its noise averaged down.
    int across = 1;
    bool keep_profiles = false;
    // The rays are shared among this many threads (0: one a core); the points are the same
    // for any count.
    int threads = 0;
};

// One point per ray that crosses an edge falling from the planet's brightness to the sky's:
// the outermost such edge in the window. Rays whose edge lies too close to the frame's border
// for both levels to be measured give none, and so do edges that fall to a level below the
// sky (the terminator or a shadow on the planet).
std::vector<limb_point> find_limb_points(const frame& f, const sky_model& sky,
                                         const profile_plan& plan);
