// The floors' PNG encoder: libpng on one thread, with the settings the
// programs' own writer uses (the Sub filter on every row, zlib level 2), so
// that a floor is what one core and the codec library take for the same file.
#pragma once

#include <cstdint>
#include <cstdio>

// As write_png, on the calling thread alone: 1, 3 or 4 channels.
bool libpng_encode(std::FILE* f, int width, int height, int depth, int channels,
                   const uint16_t* samples);
