// The mosaic's output files: their formats by name, and the source plane.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster_memory.h"
#include "replace_file.h"

// Whether the program writes a mosaic (.png, .ppm) or a source plane (.png,
// .pgm) under this name, by its extension.
bool is_mosaic_name(const std::string& path);
bool is_sources_name(const std::string& path);

// The index plane as an 8-bit grey PNG or PGM, to be written with the
// mosaic and its sidecar (replace_files): `indices` must live until then.
file_output sources_output(const std::string& path, int width, int height,
                           const raster_vector<uint16_t>& indices, int threads);

// Whether the mosaic is written with an alpha channel (PNG) or not (PPM).
int mosaic_channels(const std::string& path);
