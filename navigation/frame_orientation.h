// Whether a frame shows the planet lit from the side the geometry puts the
// Sun: a frame turned by 180 degrees (south up) or mirrored left to right
// (taken through a diagonal) shows its lit limb on the other side once the
// phase angle is large enough for the frame to show which limb is lit.
//
// The test compares pairs of points mirrored about the central meridian (the
// disk's axis on the frame): the two lie at one latitude and one emission
// angle, so that a banded planet's belts, its limb darkening and the
// hemisphere B0 shows are the same for both and cancel; what differs is the
// lighting, the Sun standing off the central meridian (and the albedo at the
// two longitudes, which is the noise). Over the half of the pairs whose
// lighting differs most, each pair's brightness difference (relative to its
// mean) is taken in units of the lighting's (the incidence cosine the
// geometry predicts, relative to its mean); their median is the share of the
// lighting the frame shows, about the photometric law's exponent (0.5 to 1)
// when it is lit as the geometry says, as much below 0 when it is turned or
// mirrored, near 0 on a lit side of one brightness. A dark feature counts by
// the pairs it covers, however dark; a disk centre a pixel or two off moves
// the median by a small part of the lighting. A frame mirrored top to bottom
// (turned and mirrored) keeps its lighting across the meridian and is not
// told by this test.
#pragma once

#include "frame.h"
#include "navigation.h"
#include "rgb_image.h"

struct orientation_evidence {
    double phase_deg = 0;
    // How much the lighting differs across the central meridian: the RMS of
    // the incidence cosines' differences over the pairs, over their mean.
    double signal = 0;
    bool shown = false;  // signal large enough for the frame to show it
    // The median share of the lighting the frame shows (see above): near the
    // law's exponent lit as the geometry says, near minus it reversed.
    double fit = 0;
    bool reversed = false;  // shown, and fit at or below -least_fit
    int pairs = 0;
};

// The least signal for the frame to show which side is lit, and the least
// share of the lighting, reversed, that says it is the other side. From
// rendered frames of Jupiter, Saturn and Mars (tests/test_orientation.cpp and
// the sweep its comment gives): the signal grows with the phase, 0.1 at
// about 4 degrees. There a frame lit as the geometry says (a Minnaert law,
// k 0.7 to 1, blur up to 3 px, the centre up to 2 px off) shows +0.57 or
// more, turned or mirrored -0.47 or less; a lit side of one brightness (the
// classic renderer's, no law) shows only its albedo's asymmetry across the
// meridian, within +-0.3 at 4 degrees (+-0.6 at 2), which the signal's bound
// keeps from ever reading as reversed.
inline constexpr double least_signal = 0.1;
inline constexpr double least_fit = 0.4;

// The frame as the sky shows it (mirrored back when it was flipped) and its
// navigation with the Sun known; not shown when the Sun is unknown. Of the
// frame, or of the 8-bit store that holds its samples (frame_samples.h); on
// up to `threads` threads, the same evidence on any number.
orientation_evidence check_orientation(const frame& f, const frame_navigation& n, int threads = 1);
orientation_evidence check_orientation(const rgb_image& store, const frame_navigation& n,
                                       int threads = 1);
