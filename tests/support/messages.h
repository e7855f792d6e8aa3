// The range-check messages every mapping program prints, as a user reads them.
#pragma once

#include <string>

namespace expected
{

inline const std::string cm = "Central meridian <CM> is invalid (must be in range 0...360).\n";
inline const std::string b0 = "Inclination <B0> is invalid (must be in range -90...+90).\n";
inline const std::string ithr =
    "Intensity threshold <ITHR> is invalid (must be in range 0...255).\n";
inline const std::string delta =
    "Maximum latitude and longitude range <DELTA> is invalid (must be in range 0...90).\n";
inline const std::string gpp = "Degrees per pixel value <GPP> is invalid (must be positive).\n";
inline const std::string beta =
    "Limb darkening coefficient <BETA> is invalid (must be positive).\n";

}  // namespace expected
