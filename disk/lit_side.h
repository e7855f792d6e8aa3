// The disk of a planet in phase: near the terminator the limb is dark, and
// the terminator's edge, a pixel or two inside the limb at a small phase,
// would pull a fitted outline off centre. The lit side alone shows the limb.
#pragma once

#include "frame.h"

// The Sun as seen on the frame: the direction its light comes from, from the
// disk centre, x to the right, y down (any length), and the phase angle in
// degrees.
struct sun_on_frame {
    double dx = 0, dy = 0;
    double phase_deg = 0;
};

// Whether part of the limb lies in the dark: a phase of 2 degrees or more
// (below it the terminator is within a hundredth of a radius of the limb).
bool limb_partly_dark(const sun_on_frame& sun);

// The frame with everything more than 0.15 radii beyond the disk's centre on
// the dark side turned to sky (the sky's own plane): the terminator's edge is
// gone, the lit limb kept to about 80 degrees either side of the Sun. The
// disk is found roughly, with the planet/sky threshold ithr (0...255) or,
// when ithr is below 0, the frame's own; without a disk the frame is
// returned as it is.
frame lit_side(const frame& f, const sun_on_frame& sun, double ithr);
