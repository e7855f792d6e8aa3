// A map raster with alpha, as the projections fill it and the writers take it.
#pragma once

#include <cstdint>
#include <new>

#include "raster_memory.h"

// Samples interleaved R, G, B, A at the map's depth (0...255 or 0...65535),
// rows top-down; alpha is 0 (with black) where there is no data, else full.
// An 8-bit map is held in bytes (rgba8_map), a 16-bit one in 16-bit samples;
// rgba_map holds either depth.
template <class Sample>
struct rgba_raster {
    int width = 0, height = 0;
    int depth = 8;
    raster_vector<Sample> samples;
};
using rgba_map = rgba_raster<uint16_t>;
using rgba8_map = rgba_raster<uint8_t>;

// A map of width x height at `depth` without data (every sample 0, as the
// memory comes). False, and the map empty, when the memory can't be had.
template <class Sample>
bool make_rgba_raster(int width, int height, int depth, rgba_raster<Sample>& out)
{
    out = rgba_raster<Sample>{};
    try {
        out.samples.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    out.width = width;
    out.height = height;
    out.depth = depth;
    return true;
}
