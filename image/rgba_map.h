// A map raster with alpha, as the projections fill it and the writers take it.
#pragma once

#include <cstdint>

#include "raster_memory.h"

// Samples interleaved R, G, B, A at the map's depth (0...255 or 0...65535),
// rows top-down; alpha is 0 (with black) where there is no data, else full.
struct rgba_map {
    int width = 0, height = 0;
    int depth = 8;
    raster_vector<uint16_t> samples;
};
