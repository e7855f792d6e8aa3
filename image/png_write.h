// Writing a PNG file: 8 or 16-bit grey, RGB or RGBA, with fixed fast settings
// so that the same samples always give the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>

// Writes width x height pixels of `channels` interleaved samples (1 grey,
// 3 RGB, 4 RGBA), rows top-down, each on 0...255 for depth 8 or 0...65535
// for depth 16. False when the parameters are invalid or a write fails.
bool write_png(std::FILE* f, int width, int height, int depth, int channels,
               const uint16_t* samples);
