// The sky behind the planet in each colour channel: the frame's sky plane
// (level and gradient, from its border) with each channel's own offset from
// it and the noise of single samples about it.
#pragma once

#include "frame.h"
#include "sky_estimate.h"

struct channel_sky {
    sky_model plane;               // of the mean of the three channels, 0...65535
    double offset[3] = {0, 0, 0};  // channel minus plane on the sky
    double noise[3] = {0, 0, 0};   // standard deviation of one sample about it
};

inline double channel_sky_at(const channel_sky& s, int c, double x, double y)
{
    return sky_at(s.plane, x, y) + s.offset[c];
}

// Measured on the frame's border strip, the planet and stars that reach into
// it left out.
channel_sky estimate_channel_sky(const frame& f);
