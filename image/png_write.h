// Writing a PNG file: 8 or 16-bit grey, grey and alpha, RGB or RGBA, with
// fixed fast settings so that the same samples always give the same bytes.
//
// The image data is cut into bands of rows fixed by the image's size alone,
// each filtered and deflated on its own (on as many threads as there are),
// and the bands' streams joined into the one zlib stream of the file, an
// IDAT chunk a band, the chunk of png_bands.h saying so: the bytes are the
// same for any number of threads, and a reader can inflate the bands at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// A text the file carries: an uncompressed iTXt chunk (UTF-8 text) after the
// header, before the image data, so that a reader finds it without reading
// the image. The keyword is 1 to 79 printable Latin-1 characters, no leading,
// trailing or double space.
struct png_text_chunk {
    std::string keyword;
    std::string text;
};

// Writes width x height pixels of `channels` interleaved samples (1 grey,
// 2 grey and alpha, 3 RGB, 4 RGBA), rows top-down, each on 0...255 for depth
// 8 or 0...65535 for depth 16, compressing on up to `threads` threads. False
// when the parameters are invalid or a write fails (the file then holds an
// unfinished PNG); std::bad_alloc when memory runs out, so that the caller
// can say so.
bool write_png(std::FILE* f, int width, int height, int depth, int channels,
               const uint16_t* samples, int threads);

// The same with the texts, in their order; false also for a keyword a PNG
// file can't carry or a text of more than 2^30 bytes.
bool write_png(std::FILE* f, int width, int height, int depth, int channels,
               const uint16_t* samples, int threads, std::span<const png_text_chunk> texts);

// An 8-bit image whose samples are bytes: the same file as from 16-bit values.
bool write_png(std::FILE* f, int width, int height, int channels, const uint8_t* samples,
               int threads, std::span<const png_text_chunk> texts = {});
