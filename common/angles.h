// Degrees to radians. The classic programs and every map made their way take
// pi as 3.141592654: deg_to_rad, rad_to_deg and half_pi keep their maps the
// same to the byte. New arithmetic (the ephemeris, the disk fit, the map
// layouts, the body) takes the true pi: one degree is `deg`.
#pragma once

#include <numbers>

constexpr double deg = std::numbers::pi / 180;

constexpr double deg_to_rad = 0.017453292522222223;  // 3.141592654 / 180
constexpr double rad_to_deg = 57.29577950560105;     // 180 / 3.141592654
constexpr double half_pi = 1.570796327;
