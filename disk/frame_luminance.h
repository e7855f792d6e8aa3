// Brightness of a frame as the mean of its three channels (0...65535), at pixels and in between.
#pragma once

#include <cstddef>

#include "frame.h"

inline double luminance_at(const frame& f, int x, int y)
{
    const uint16_t* p = f.rgb.data() + (static_cast<std::size_t>(y) * f.width + x) * 3;
    return (p[0] + p[1] + p[2]) * (1.0 / 3.0);
}

// Bilinear brightness at (x, y); the caller keeps 0 <= x <= width-1, 0 <= y <= height-1.
inline double luminance_between(const frame& f, double x, double y)
{
    int i = static_cast<int>(x);
    int j = static_cast<int>(y);
    if (i > f.width - 2) i = f.width - 2;
    if (j > f.height - 2) j = f.height - 2;
    if (i < 0) i = 0;
    if (j < 0) j = 0;
    const double fx = x - i;
    const double fy = y - j;
    const std::size_t row = static_cast<std::size_t>(f.width) * 3;
    const uint16_t* p = f.rgb.data() + (static_cast<std::size_t>(j) * f.width + i) * 3;
    const uint16_t* q = f.width > 1 ? p + 3 : p;
    const uint16_t* r = f.height > 1 ? p + row : p;
    const uint16_t* s = f.height > 1 ? q + row : q;
    const double v00 = p[0] + p[1] + p[2];
    const double v01 = q[0] + q[1] + q[2];
    const double v10 = r[0] + r[1] + r[2];
    const double v11 = s[0] + s[1] + s[2];
    const double top = v00 + (v01 - v00) * fx;
    const double bottom = v10 + (v11 - v10) * fx;
    return (top + (bottom - top) * fy) * (1.0 / 3.0);
}
