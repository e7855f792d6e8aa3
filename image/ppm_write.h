// Writing a map as a binary Netpbm file: P6 colour or P5 grey, 8 or 16 bits
// a sample, behind the header every Velmora map carries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "rgb_image.h"

// Writes width x height pixels of `channels` interleaved samples (1 grey as
// P5, 3 RGB as P6, 4 RGBA as P6 without the alpha: a PPM has none, and the
// colour of a pixel without data is black already), rows top-down, each on
// 0...255 at depth 8 (maxval 255) or 0...65535 at depth 16 (maxval 65535,
// most significant byte first). False when any write fails.
bool write_netpbm(std::FILE* f, int width, int height, int depth, int channels,
                  const uint16_t* samples);

// The same with comment lines after the maker's ("# TEXT" each), as a map
// carries its record; false also for a comment with a line end or NUL in it.
bool write_netpbm(std::FILE* f, int width, int height, int depth, int channels,
                  const uint16_t* samples, std::span<const std::string> comments);

// An 8-bit map whose samples are bytes: the same file as from 16-bit values.
bool write_netpbm(std::FILE* f, int width, int height, int channels, const uint8_t* samples,
                  std::span<const std::string> comments = {});

// The same file in parts, for a map written while it is filled: the header's
// text (false for a comment write_netpbm refuses), then rows [first, end) of
// the samples, run after run from the top. False when a write fails.
bool netpbm_header(int width, int height, int depth, int channels,
                   std::span<const std::string> comments, std::string& header);
bool write_netpbm_rows(std::FILE* f, int width, int depth, int channels, const uint16_t* samples,
                       int first, int end);
bool write_netpbm_rows(std::FILE* f, int width, int channels, const uint8_t* samples, int first,
                       int end);

// The classic map store as P6, maxval 255: the same header, then the raster
// as the store holds it. False when any write fails.
bool write_ppm(std::FILE* f, const rgb_image& map);

// The same file in parts, for a map written while it is filled: the header,
// then rows [first, end) of the store, run after run from the top. False
// when a write fails.
bool write_ppm_header(std::FILE* f, int width, int height);
bool write_ppm_rows(std::FILE* f, const rgb_image& map, int first, int end);
