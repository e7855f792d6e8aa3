// What the two equatorial programs share on their command lines: the same
// twelve positions (only the limb points differ in meaning), the same checks.
#pragma once

#include <cmath>

#include "cli.h"

namespace equatorial_cli
{

enum { IMGFILE, MAPFILE, CM, B0, X1, Y1, X2, Y2, ITHR, DELTA, GPP, BETA, PARAM_COUNT };

inline constexpr cli_check checks[] = {
    {CM, 0, 360, cm_invalid},
    {B0, -half_pi, half_pi, b0_invalid},
    {ITHR, 0, 255, ithr_invalid},
    {DELTA, 0, half_pi, delta_invalid},
    {GPP, 0.0001, HUGE_VAL, gpp_invalid},
    {BETA, 0, HUGE_VAL, beta_invalid},
};
inline constexpr int check_count = sizeof checks / sizeof checks[0];

}  // namespace equatorial_cli
