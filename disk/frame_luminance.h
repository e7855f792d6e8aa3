// Brightness of a frame as the mean of its three channels (0...65535), at pixels and in between;
// of the frame or of an 8-bit store that holds its samples (frame_samples.h).
#pragma once

#include <cstddef>

#include "frame.h"
#include "frame_samples.h"

template <class Frame>
double luminance_at(const Frame& f, int x, int y)
{
    const std::size_t p = (static_cast<std::size_t>(y) * f.width + x) * 3;
    return (frame_sample(f, p) + frame_sample(f, p + 1) + frame_sample(f, p + 2)) * (1.0 / 3.0);
}

// Bilinear brightness at (x, y); the caller keeps 0 <= x <= width-1, 0 <= y <= height-1.
template <class Frame>
double luminance_between(const Frame& f, double x, double y)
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
    const std::size_t p = (static_cast<std::size_t>(j) * f.width + i) * 3;
    const std::size_t q = f.width > 1 ? p + 3 : p;
    const std::size_t r = f.height > 1 ? p + row : p;
    const std::size_t s = f.height > 1 ? q + row : q;
    const auto sum = [&f](std::size_t k) {
        return frame_sample(f, k) + frame_sample(f, k + 1) + frame_sample(f, k + 2);
    };
    const double v00 = sum(p);
    const double v01 = sum(q);
    const double v10 = sum(r);
    const double v11 = sum(s);
    const double top = v00 + (v01 - v00) * fx;
    const double bottom = v10 + (v11 - v10) * fx;
    return (top + (bottom - top) * fy) * (1.0 / 3.0);
}
