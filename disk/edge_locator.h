// The edge on one brightness profile sampled every profile_step px: the smoothed outward fall,
// its width and the sub-pixel position of its steepest point.
#pragma once

#include <vector>

constexpr double profile_step = 0.25;   // px between profile samples
constexpr double fall_smoothing = 0.5;  // px, sigma of the derivative-of-Gaussian
constexpr int fall_margin = 6;          // samples at each end without a fall value (3 sigma)

// Minus the derivative (per px) of the profile smoothed by the Gaussian; 0 in the margins.
std::vector<double> falling_slope(const std::vector<double>& v);

// Full width at half maximum of the fall around its local maximum k, px; NAN when it runs off.
double fall_width(const std::vector<double>& fall, int k);

// The steepest point near the local maximum k, in px from the profile's start: the highest
// sample of the half-maximum region, refined by a least-squares parabola over half a width.
double peak_position(const std::vector<double>& fall, int k, double width);
