// The one rule by which planet and sky are told apart: a pixel or sample is
// bright when the mean of its three channels is strictly above the threshold.
#pragma once

namespace brightness
{

// The mean of three channels is their sum times this (not a division by 3).
constexpr double one_third = 0.3333333333333333;

inline double intensity(const unsigned char rgb[3])
{
    return (rgb[0] + rgb[1] + rgb[2]) * one_third;
}

inline bool is_bright(const unsigned char rgb[3], double ithr)
{
    return intensity(rgb) > ithr;
}

}  // namespace brightness
