// How much of a frame's disk is overexposed: at the white of the frame's
// format, where the brightness was cut off and the map is flat.
#pragma once

#include "frame.h"
#include "navigation.h"
#include "rgb_image.h"

// The fraction of the disk's points (sampled on a grid of about 120 a
// radius; rings in front left out) with any channel at the format's white,
// 65535 in the frame's samples (255 of an 8-bit frame). 0 for a disk the
// frame does not show. Of the frame, or of the 8-bit store that holds its
// samples (frame_samples.h); on up to `threads` threads, the same fraction on
// any number.
double clipped_fraction(const frame& f, const frame_navigation& n, int threads = 1);
double clipped_fraction(const rgb_image& store, const frame_navigation& n, int threads = 1);
