// What the two equatorial programs share: on their command lines the same
// twelve positions (only the limb points differ in meaning) and the same
// checks; once the disk is found, the same map.
#pragma once

#include <cmath>

#include "cli.h"
#include "parallel_rows.h"
#include "project_equatorial.h"
#include "run_io.h"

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

// The map's view: the command line's values v and the disk found (its centre,
// the position angle of its equator, its radii, all in image pixels).
inline equatorial_map_params map_view(const double* v, double xq, double yq, double posangle,
                                      double ra, double rp)
{
    return {.cm = v[CM],
            .b0 = v[B0],
            .delta = v[DELTA],
            .gpp = v[GPP],
            .beta = v[BETA],
            .xq = xq,
            .yq = yq,
            .posangle = posangle,
            .ra = ra,
            .rp = rp};
}

// Fills the map from img on every core, its rows going to MAPFILE as they are
// finished; rgb as project_equatorial takes it. False when the write failed
// (reported).
inline bool fill_and_write(const char* mapfile, const equatorial_map_params& view,
                           const rgb_image& img, rgb_image& map, unsigned char rgb[3])
{
    return fill_and_write_map(mapfile, map, [&](const map_rows& rows) {
        project_equatorial(view, img, map, rgb, thread_count(0), rows);
    });
}

}  // namespace equatorial_cli
