// The sky behind the planet: a level with a planar gradient and the noise about it, measured on
// the frame's border.
#pragma once

#include "frame.h"
#include "limb_ellipse.h"

struct sky_model {
    double level = 0;       // at (x0, y0), 0...65535 brightness
    double gx = 0, gy = 0;  // change per pixel to the right and downwards
    double x0 = 0, y0 = 0;  // the frame's centre
    double noise = 0;       // standard deviation of single pixels about the plane
    // How far the sky fades from each edge of the frame, px (0: not at all): the border of a
    // stack of drifting frames, darker where fewer frames overlapped.
    double fade_left = 0, fade_right = 0, fade_top = 0, fade_bottom = 0;
};

inline double sky_at(const sky_model& s, double x, double y)
{
    return s.level + s.gx * (x - s.x0) + s.gy * (y - s.y0);
}

// Fits the plane to the pixels of a strip along the four edges, rejecting the planet and stars
// that reach into it: the fit starts from the darker part of the strip and clips at 3 sigma.
sky_model estimate_sky(const frame& f);

// The sky where it is, once the disk's outline is roughly known: the pixels more than `margin`
// px outside the outline, anywhere in the frame (a frame cropped close to the disk has its sky
// in the corners), the plane fitted to them from `first` on, and the edges along which the
// sky falls off below that plane recognised and left out of it. `first` itself when too few
// pixels lie outside.
sky_model sky_around(const frame& f, const ellipse& disk, double margin, const sky_model& first);

// Whether (x, y) lies within `margin` px of a faded edge.
bool near_faded_edge(const sky_model& s, int width, int height, double x, double y, double margin);
