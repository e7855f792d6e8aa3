// In-memory RGB image: the input photograph and the map alike.
//
// Addressed as store[y][x][c]: row y from the top, column x from the left,
// channel c = 0 red, 1 green, 2 blue. All pixels live in one zero-filled
// block, rows top to bottom, with a table of row pointers into it, so the
// raster is also contiguous (row 0 first) for bulk reading and writing.
// The store does not record its size; the holder keeps width and height.
#pragma once

#include <climits>
#include <cmath>

using rgb_pixel = unsigned char[3];
using rgb_image = rgb_pixel**;

// A new store of width x height pixels, every channel 0, or nullptr when the
// size is not positive, overflows, or the memory can't be had.
rgb_image malloc_rgb_image(int width, int height);

// Releases a store made by malloc_rgb_image (nullptr is ignored).
void free_rgb_image(rgb_image data, int width, int height);

// First byte of the contiguous raster (3 * width * height bytes).
inline unsigned char* rgb_raster(rgb_image data) { return data[0][0]; }

// Rounding helpers: truncation toward zero, also for negative arguments.
// Outside the int range they saturate (the sampler never passes such values).
inline int ifloor(double x)
{
    if (!(x > INT_MIN - 1.0)) return INT_MIN;
    if (!(x < INT_MAX + 1.0)) return INT_MAX;
    return static_cast<int>(x);
}
inline int iceil(double x) { return ifloor(x) + (x < INT_MAX ? 1 : 0); }
inline double frac(double x) { return x - std::trunc(x); }

// The value of every byte as a double: a table look-up in place of an
// integer conversion in the sampler's inner arithmetic (the same values).
struct byte_value_table {
    double value[256];
    constexpr byte_value_table() : value()
    {
        for (int b = 0; b < 256; b++) value[b] = b;
    }
};
inline constexpr byte_value_table byte_values{};
inline double byte_value(unsigned char b) { return byte_values.value[b]; }

// Bilinear sample at the fractional position (xh, yh) into rgb, rounded half
// up. Only positions strictly inside 0 < xh < width-1, 0 < yh < height-1 are
// sampled; elsewhere rgb is left as it was and the result is false.
inline bool bilin_intp(rgb_image img, int width, int height, double xh, double yh,
                       unsigned char rgb[3])
{
    if (!(xh > 0 && xh < width - 1 && yh > 0 && yh < height - 1)) return false;
    const double fx = frac(xh);
    const double fy = frac(yh);
    const int i0 = ifloor(xh);
    const int i1 = iceil(xh);
    const int j0 = ifloor(yh);
    const int j1 = iceil(yh);
    const unsigned char* p00 = img[j0][i0];
    const unsigned char* p01 = img[j0][i1];
    const unsigned char* p10 = img[j1][i0];
    const unsigned char* p11 = img[j1][i1];
    for (int c = 0; c < 3; c++) {
        const double v = (1 - fy) * (1 - fx) * byte_value(p00[c]) +
                         (1 - fy) * fx * byte_value(p01[c]) + fy * (1 - fx) * byte_value(p10[c]) +
                         fy * fx * byte_value(p11[c]);
        rgb[c] = static_cast<unsigned char>(static_cast<int>(v + 0.5));
    }
    return true;
}
