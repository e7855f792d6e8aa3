// The classic programs' Netpbm reader: binary images (P6 colour, P5 grey) into
// the 8-bit RGB store. Its header reader serves the full-precision decoder too.
//
// The header is read token by token as Netpbm defines it: the magic, then
// width, height and maximum value as decimal numbers separated by whitespace,
// with "#" comments up to the end of a line anywhere before the maximum
// value, then one whitespace byte (a CR LF pair counts as one line end), then
// the raster. Samples above maxval 255 are two bytes, most significant first.
// Every sample is scaled to 0...255; maxval 255 leaves the bytes unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "raster_memory.h"
#include "rgb_image.h"

enum class ppm_status {
    ok,
    not_netpbm,      // no "P6" or "P5" magic
    invalid_header,  // missing or malformed number, size below 1, bad maxval
    truncated,       // raster shorter than the header promises, or a read error
};

struct ppm_header {
    int width = 0;
    int height = 0;
    int maxval = 0;
    int channels = 0;  // 3 for P6, 1 for P5
};

// Reads and checks the header; leaves the file at the first raster byte.
ppm_status read_ppm_header(std::FILE* f, ppm_header& header);

// For a seekable file, whether it holds at least the raster the header
// promises from the current position on; non-seekable streams pass.
ppm_status check_ppm_length(std::FILE* f, const ppm_header& header);

// The bytes from the current position to the end of a seekable file; false
// for a stream whose length is not known (a pipe, a terminal).
bool ppm_bytes_left(std::FILE* f, uint64_t& bytes);

// Reads the raster into img (header.width x header.height), every sample
// scaled to 0...255.
ppm_status read_ppm_raster(std::FILE* f, const ppm_header& header, rgb_image& img);

// Reads the raster's width * height * channels samples as the file holds
// them, each clamped to maxval: bytes for maxval 255 or less, else 16-bit
// values. With `length_known` (the length was checked) the store is taken
// at once; otherwise it grows with the samples that arrive, so that a header
// that promises more than comes costs no more than what came. Throws
// std::bad_alloc when the store can't be had.
ppm_status read_ppm_samples(std::FILE* f, const ppm_header& header, bool length_known,
                            raster_vector<uint8_t>& out);
ppm_status read_ppm_samples(std::FILE* f, const ppm_header& header, bool length_known,
                            raster_vector<uint16_t>& out);

// Scales one sample of 0...maxval to 0...255, rounding to nearest.
inline unsigned scale_sample(unsigned v, unsigned maxval)
{
    return (v * 255 + maxval / 2) / maxval;
}
