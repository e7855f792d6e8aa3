// Angles as the programs take them: pi is 3.141592654 throughout.
#pragma once

constexpr double deg_to_rad = 0.017453292522222223;  // 3.141592654 / 180
constexpr double rad_to_deg = 57.29577950560105;     // 180 / 3.141592654
constexpr double half_pi = 1.570796327;
