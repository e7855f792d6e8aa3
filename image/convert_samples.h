// Decoded samples into the two stores the programs use: the full-precision
// frame and the classic 8-bit RGB raster. Alpha, where the decoded image
// keeps it, is passed over: only the colour is converted.
#pragma once

#include "decoded.h"
#include "frame.h"

// Integer samples on 0...max to 0...top: through a table for 8 and 16
// bits, by the division-free form of the rule for 16 bits to 8, by the rule
// itself for 32 bits.
template <typename T>
struct integer_scale {
    sample_type type = sample_type::u8;
    uint64_t max = 255, top = 255;
    std::vector<T> table;  // by sample value, where used
};

// Writes runs of rows of integer samples straight into an RGB raster as a
// decoder hands them over (see row_sink); made once the layout is known.
template <typename T>
struct row_writer {
    int width = 0;
    int channels = 0;     // colour channels of the input, 1 or 3
    int stride = 0;       // input samples a pixel (colour and alpha)
    T* raster = nullptr;  // 3 * width samples a row, rows top-down
    integer_scale<T> scale;
};
using rgb8_writer = row_writer<unsigned char>;  // onto 0...255
using rgb16_writer = row_writer<uint16_t>;      // onto 0...65535, as a frame holds them

rgb8_writer make_rgb8_writer(const decoded_image& layout, unsigned char* raster);
rgb16_writer make_rgb16_writer(const decoded_image& layout, uint16_t* raster);

// Rows y0...y0+rows-1 of the layout's interleaved samples into the raster.
void write_rgb8_rows(const rgb8_writer& w, int y0, int rows, const void* samples);
void write_rgb16_rows(const rgb16_writer& w, int y0, int rows, const void* samples);

// Moves the samples into `out`, each on 0...65535 (grey replicated). Takes
// the samples' memory where it already has the frame's layout.
void to_frame(decoded_image& d, frame& out);

// Writes 3 * width * height samples to `raster`, rows top-down, as to_frame
// gives them.
void to_rgb16(const decoded_image& d, uint16_t* raster);

// Writes 3 * width * height bytes to `raster`, rows top-down: integer
// samples as (v * 255 + M / 2) / M in exact integers, real samples rounded to
// nearest on 0...1, or on 0...65535 when any sample exceeds 1.
void to_rgb8(const decoded_image& d, unsigned char* raster);
