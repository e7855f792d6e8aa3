// A frame's samples as the frame holds them (0...65535, RGB interleaved,
// index (y * width + x) * 3 + channel), read from either store of them: the
// frame itself, or the 8-bit store of a file whose samples are bytes of
// 0...255, which the frame would hold as v * 257. Code that looks at some of
// a frame's pixels (the checks on its disk, the limb's profile) takes either
// and finds the same numbers in both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "rgb_image.h"

inline uint16_t frame_sample(const frame& f, std::size_t i)
{
    return f.rgb[i];
}

inline uint16_t frame_sample(const rgb_image& store, std::size_t i)
{
    return static_cast<uint16_t>(rgb_raster(store)[i] * 257);
}
