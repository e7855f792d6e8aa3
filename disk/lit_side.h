// Which side of the disk the Sun lights: given, or read from the outline of the limb, whose
// dark side a terminator near the limb pulls in.
#pragma once

#include <functional>
#include <vector>

#include "limb_ellipse.h"
#include "limb_profiles.h"

struct sun_direction {
    bool known = false;
    double dx = 0, dy = 0;  // unit vector on the frame towards the bright limb, x right, y down
    double phase = 0;       // radians
};

// The cosine of the angle between the ray at `angle` (radians counterclockwise from the right)
// and the bright limb's direction.
double toward_sun(const sun_direction& sun, double angle);

// Whether a ray at `angle` lies on the lit side, or on the dark side within 0.15 radii past the
// centre; beyond, the terminator's edge lies a pixel or two inside the limb and would pull the
// outline off centre. Every ray when the Sun is not known.
bool on_lit_side(const sun_direction& sun, double angle);

// The limb points on the lit side.
std::vector<limb_point> lit_side_of(std::vector<limb_point> pts, const sun_direction& sun);

// A phase in the outline: for the Sun in some direction, the points of the dark half lie well
// inside the circle through the lit half (a terminator within the blur of the limb is found a
// pixel or more inside it), and those of the lit half outside the circle through the dark
// half. The direction in which the dark half lies deepest, `shows` when its median point lies
// deeper than 0.6 px and six times its noise (the lit half's scatter, neighbouring points
// counted as one every `width` px along the limb). Markings and shadows move the median
// little; a round disk has no such side. Points more than `farthest` px off the fitted
// outline `f` take no part.
struct outline_phase {
    bool shows = false;
    sun_direction sun;  // the phase from the depth
    double depth = 0;   // of the dark half's median point, px
};

outline_phase phase_in_outline(const std::vector<point2>& pts, const outline_fit& f, double width,
                               double farthest);

// A phase in the rays that found no limb: where a dark strip of unlit planet lies between the
// terminator and the sky, the rays see no edge that falls to the sky. An arc of at least 60
// degrees without limb points (of rays whose limb lies inside the frame and that `skip` does not
// leave out, as a ringed planet's rings cover them; `rays` of them all around, their points
// `angles`) puts the Sun opposite its middle when the rest of the limb is
// found; a shadow or a marking on the limb leaves shorter gaps, a limb too faint to be found
// all around (strongly darkened, blurred, small) gaps everywhere.
sun_direction sun_from_missing_limb(const std::vector<double>& angles, int rays,
                                    const ellipse& outline, int width, int height,
                                    const std::function<bool(double angle)>& skip = {});

// The direction of the brightest side of the limb: the first harmonic of the sectors'
// amplitudes (sector s of `count` centred at 2 pi (s + 0.5) / count; NAN: none), and its size
// over their mean.
struct brighter_side {
    sun_direction sun;
    double contrast = 0;
};

brighter_side brighter_side_of(const std::vector<double>& amplitude);
