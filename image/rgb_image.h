// The in-memory RGB image that carries its size: the input photograph and the map alike.
//
// Addressed as img[y][x][c]: row y from the top, column x from the left,
// channel c = 0 red, 1 green, 2 blue. All pixels live in one block, zero
// when made (raster memory: no pass of zeros over it), rows top to bottom,
// with a table of row pointers into it, so the raster is also contiguous
// (row 0 first) for bulk reading and writing.
// The image owns its memory and frees it when it goes out of scope; it can
// be moved but not copied.
#pragma once

#include <climits>
#include <cmath>

#include "raster_memory.h"

using rgb_pixel = unsigned char[3];

struct rgb_image {
    int width = 0;
    int height = 0;
    rgb_pixel** rows = nullptr;
    // The raster when the image took over samples already in its layout
    // (rgb_image_of); empty when the image holds a block of its own.
    raster_vector<unsigned char> taken;

    rgb_image() = default;
    rgb_image(const rgb_image&) = delete;
    rgb_image& operator=(const rgb_image&) = delete;
    rgb_image(rgb_image&& other) noexcept;
    rgb_image& operator=(rgb_image&& other) noexcept;
    ~rgb_image();

    rgb_pixel* operator[](int y) const { return rows[y]; }
    explicit operator bool() const { return rows != nullptr; }
};

// A new image of width x height pixels, every channel 0. Empty (no rows,
// size 0 x 0) when the size is not positive, overflows, or the memory can't
// be had.
rgb_image make_rgb_image(int width, int height);

// An image of the 3 * width * height samples given (rows top-down, red,
// green, blue), taken over without a copy. Empty when the size is not
// positive or doesn't match, or the row table can't be had (the samples
// then stay where they were).
rgb_image rgb_image_of(raster_vector<unsigned char>&& samples, int width, int height);

// First byte of the contiguous raster (3 * width * height bytes).
inline unsigned char* rgb_raster(const rgb_image& img)
{
    return img.rows[0][0];
}

// The sampler's rounding helpers. Conversions to int truncate toward zero,
// also for negative arguments; outside the int range they saturate (the
// sampler never passes such values).
namespace sampling
{

inline int truncate_to_int(double x)
{
    if (!(x > INT_MIN - 1.0)) return INT_MIN;
    if (!(x < INT_MAX + 1.0)) return INT_MAX;
    return static_cast<int>(x);
}

// The truncation plus one, even for whole numbers: the second column or row
// of the bilinear sample (at 3.0 it is 4, with weight 0).
inline int truncate_to_int_plus_one(double x)
{
    return truncate_to_int(x) + (x < INT_MAX ? 1 : 0);
}

// The part of x after the truncation, with the sign of x.
inline double frac(double x)
{
    return x - std::trunc(x);
}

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
inline double byte_value(unsigned char b)
{
    return byte_values.value[b];
}

}  // namespace sampling

// bilin_intp: the bilinear sample of the image at the fractional position
// (xh, yh), each channel rounded half up, into rgb. Only positions strictly
// inside 0 < xh < width-1, 0 < yh < height-1 are sampled; elsewhere rgb is
// left as it was and the result is false.
inline bool bilin_intp(const rgb_image& img, double xh, double yh, unsigned char rgb[3])
{
    using namespace sampling;
    if (!(xh > 0 && xh < img.width - 1 && yh > 0 && yh < img.height - 1)) return false;
    const double fx = frac(xh);
    const double fy = frac(yh);
    const int i0 = truncate_to_int(xh);
    const int i1 = truncate_to_int_plus_one(xh);
    const int j0 = truncate_to_int(yh);
    const int j1 = truncate_to_int_plus_one(yh);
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
