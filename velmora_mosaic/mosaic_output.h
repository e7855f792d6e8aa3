// Writing the mosaic, its source plane and its sidecar, each replaced atomically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster_memory.h"

// Whether the program writes a mosaic (.png, .ppm) or a source plane (.png,
// .pgm) under this name, by its extension.
bool is_mosaic_name(const std::string& path);
bool is_sources_name(const std::string& path);

// The mosaic: PNG with alpha (samples RGBA at depth, compressed on up to
// `threads` threads), or PPM (RGB). False with `error` one line naming the file.
bool write_mosaic(const std::string& path, int width, int height, int depth,
                  const raster_vector<uint16_t>& samples, int threads, std::string& error);

// The index plane as an 8-bit grey PNG or PGM.
bool write_sources(const std::string& path, int width, int height,
                   const raster_vector<uint16_t>& indices, int threads, std::string& error);

// Whether the mosaic is written with an alpha channel (PNG) or not (PPM).
int mosaic_channels(const std::string& path);
