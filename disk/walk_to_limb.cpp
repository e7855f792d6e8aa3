#include "walk_to_limb.h"

#include <cmath>

#include "brightness.h"

bool walk_to_limb(const rgb_image& img, double x0, double y0, double angle, double ithr,
                  unsigned char rgb[3], limb_ray& ray)
{
    const int width = img.width;
    const int height = img.height;
    const double cp = std::cos(angle);
    const double sp = std::sin(angle);
    double rh = 0;
    double xh = x0;
    double yh = y0;
    double intens;
    // A sample off the image keeps the previous colour in rgb, so a walk that
    // runs off a disk cut by the border stops on the position tests while
    // still bright, and fails.
    do {
        rh += 0.1;
        xh = x0 + rh * cp;
        yh = y0 - rh * sp;
        bilin_intp(img, xh, yh, rgb);
        intens = brightness::intensity(rgb);
    } while (xh > 0 && xh <= width - 1 && yh > 0 && yh <= height - 1 && intens > ithr);
    ray.rh = rh;
    ray.xh = xh;
    ray.yh = yh;
    return !(intens > ithr);
}
