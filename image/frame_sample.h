// The bilinear sampler at full precision: the classic sampler's rule on the
// 16-bit samples of a frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "rgb_image.h"

// Each channel of the frame at the fractional position (xh, yh), unrounded
// (0...65535). Only positions strictly inside 0 < xh < width-1, 0 < yh <
// height-1 are sampled; elsewhere the result is false.
inline bool frame_bilinear_exact(const frame& f, double xh, double yh, double out[3])
{
    using namespace sampling;
    if (!(xh > 0 && xh < f.width - 1 && yh > 0 && yh < f.height - 1)) return false;
    const double fx = frac(xh);
    const double fy = frac(yh);
    const size_t i0 = static_cast<size_t>(truncate_to_int(xh));
    const size_t j0 = static_cast<size_t>(truncate_to_int(yh));
    const size_t w = static_cast<size_t>(f.width);
    const uint16_t* p00 = f.rgb.data() + (j0 * w + i0) * 3;
    const uint16_t* p01 = p00 + 3;
    const uint16_t* p10 = p00 + w * 3;
    const uint16_t* p11 = p10 + 3;
    for (int c = 0; c < 3; c++)
        out[c] = (1 - fy) * (1 - fx) * p00[c] + (1 - fy) * fx * p01[c] + fy * (1 - fx) * p10[c] +
                 fy * fx * p11[c];
    return true;
}

// The same, each channel rounded half up to 0...65535.
inline bool frame_bilinear(const frame& f, double xh, double yh, uint16_t out[3])
{
    double v[3];
    if (!frame_bilinear_exact(f, xh, yh, v)) return false;
    for (int c = 0; c < 3; c++) out[c] = static_cast<uint16_t>(static_cast<int>(v[c] + 0.5));
    return true;
}
