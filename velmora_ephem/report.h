// velmora_ephem's reports: the values as text lines or as one JSON object.
#pragma once

#include <string>

#include "ephemeris.h"
#include "planet_constants.h"
#include "time_scales.h"

namespace ephem
{

// One value a line with its unit, rounded to what the values are good for.
std::string text_report(const planet_constants& planet, const time_scales& time,
                        const ephemeris& e);

// The same values unrounded, as one JSON object with stable keys; null where a value does not
// apply.
std::string json_report(const planet_constants& planet, const time_scales& time,
                        const ephemeris& e);

}  // namespace ephem
