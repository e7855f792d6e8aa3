// How much the seeing has blurred a frame, measured on the lit limb of its
// disk: the Gaussian sigma that spreads the planet's light into the sky and
// the sky's darkness into the planet.
#pragma once

#include "frame.h"
#include "navigation.h"
#include "rgb_image.h"

struct limb_blur {
    bool measured = false;  // false: too little lit limb on the frame
    double sigma = 0;       // px, the pixels' own spread included
    int profiles = 0;       // limb profiles averaged
};

// The mean brightness profile across the lit limb (where the Sun stands more
// than 17 degrees above the horizon, clear of the rings, inside the frame),
// outward along the outline's normal; sigma from the outer half width of its
// steepest fall, which is the blur's alone: beyond the limb only the spread
// light remains, whatever the limb darkening inside. Of the frame, or of the
// 8-bit store that holds its samples (frame_samples.h); the profiles on up to
// `threads` threads, the same blur on any number.
limb_blur measure_limb_blur(const frame& f, const frame_navigation& n, int threads = 1);
limb_blur measure_limb_blur(const rgb_image& store, const frame_navigation& n, int threads = 1);
