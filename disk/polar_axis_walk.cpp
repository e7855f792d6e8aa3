#include "polar_axis_walk.h"

#include <cmath>

#include "angles.h"
#include "walk_to_limb.h"

double polar_axis_angle(double xln, double yln, double xls, double yls)
{
    const double dy = yls - yln;
    if (dy == 0) return std::copysign(std::atan(HUGE_VAL), xls - xln);
    return std::atan((xls - xln) / dy);
}

bool walk_polar_axis(const rgb_image& img, double xh0, double yh0, double posangle, double ithr,
                     unsigned char rgb[3], polar_walk& result)
{
    limb_ray ray[2];
    for (int i = 0; i < 2; i++) {
        const double angle = posangle + (2 * i + 1) * half_pi;
        if (!walk_to_limb(img, xh0, yh0, angle, ithr, rgb, ray[i])) return false;
    }
    result.rp = (ray[0].rh + ray[1].rh) * 0.5;
    result.xq = (ray[0].xh + ray[1].xh) * 0.5;
    result.yq = (ray[0].yh + ray[1].yh) * 0.5;
    return true;
}
