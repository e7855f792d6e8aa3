// The sky behind the planet: a level with a planar gradient and the noise about it, measured on
// the frame's border.
#pragma once

#include "frame.h"

struct sky_model {
    double level = 0;       // at (x0, y0), 0...65535 brightness
    double gx = 0, gy = 0;  // change per pixel to the right and downwards
    double x0 = 0, y0 = 0;  // the frame's centre
    double noise = 0;       // standard deviation of single pixels about the plane
};

inline double sky_at(const sky_model& s, double x, double y)
{
    return s.level + s.gx * (x - s.x0) + s.gy * (y - s.y0);
}

// Fits the plane to the pixels of a strip along the four edges, rejecting the planet and stars
// that reach into it: the fit starts from the darker part of the strip and clips at 3 sigma.
sky_model estimate_sky(const frame& f);
