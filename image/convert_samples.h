// Decoded samples into the two stores the programs use: the full-precision
// frame and the classic 8-bit RGB raster.
#pragma once

#include "decoded.h"
#include "frame.h"

// Moves the samples into `out`, each on 0...65535 (grey replicated). Takes
// the samples' memory where it already has the frame's layout.
void to_frame(decoded_image& d, frame& out);

// Writes 3 * width * height bytes to `raster`, rows top-down: integer
// samples as (v * 255 + M / 2) / M in exact integers, real samples rounded to
// nearest on 0...1, or on 0...65535 when any sample exceeds 1.
void to_rgb8(const decoded_image& d, unsigned char* raster);
