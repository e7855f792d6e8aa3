// Writing a baseline TIFF: uncompressed, 8 or 16-bit grey or RGB, strips of
// whole rows, little-endian. Every offset is known before the first byte
// goes out, so the file is written front to back without seeking (a pipe
// takes it as well as a file) and in the time it takes to copy the samples.
//
// Layout: the 8-byte header, the one image directory, the values too long
// for a directory entry (bits per sample, strip offsets and byte counts),
// then the strips.
#pragma once

#include <cstdint>
#include <cstdio>

// Rows a strip holds at most: about 64 KiB of samples for a frame a few
// thousand pixels wide, as readers like them.
constexpr int tiff_strip_bytes = 1 << 16;

// Writes width x height pixels of `channels` interleaved samples (1 grey, 3
// RGB), rows top-down, each on 0...255 at depth 8 or 0...65535 at depth 16.
// False when the parameters are invalid, the file would pass the 4 GiB a
// TIFF can address, or a write fails (the file then holds an unfinished
// TIFF).
bool write_tiff(std::FILE* f, int width, int height, int depth, int channels,
                const uint16_t* samples);
