// Reading a map back in with its no-data mask, through the decoders,
// conversions and size checks of the frame reader.
//
// PNG maps carry the mask in their alpha channel (or a transparent colour);
// maps in other formats (the classic programs' PPM) as black pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster_memory.h"

struct map_image_info {
    int width = 0;
    int height = 0;
    int depth = 8;  // 8 or 16
};

// The size and depth from the file's header alone, checked as the whole
// file is: a size no file of this length can hold is refused here.
bool read_map_info(const char* path, map_image_info& info, std::string& error);

// A map as the mosaic holds it: samples at the map's own depth, so that an
// 8-bit map takes half the memory, and the no-data mask.
struct map_raster {
    int width = 0;
    int height = 0;
    int depth = 8;
    raster_vector<uint8_t> rgb8;    // depth 8: width*height*3 samples, 0...255
    raster_vector<uint16_t> rgb16;  // depth 16: width*height*3 samples, 0...65535
    raster_vector<uint8_t> data;    // one a pixel: 1 where the map holds data

    // Sample k (pixel k / 3, channel k % 3) on 0...65535.
    uint16_t sample(size_t k) const
    {
        return depth == 16 ? rgb16[k] : static_cast<uint16_t>(rgb8[k] * 257);
    }
};

// The whole map. The colour is the frame reader's (0...65535), kept at 8
// bits as (v + 128) / 257 when the file's samples have 8 bits or fewer.
// `data` is set where alpha is above 0 when the file has alpha, otherwise
// where any channel is above 0. The buffers of `out` are reused. A PNG map of
// bands (png_bands.h) is inflated on up to `threads` threads. On failure
// false, with `error` the frame reader's line naming the file.
bool read_map_image(const char* path, map_raster& out, std::string& error, int threads = 1);
