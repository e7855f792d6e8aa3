#include "disk_geometry.h"

#include <cmath>
#include <utility>

#include "angles.h"
#include "walk_to_limb.h"

void order_limb_points(double& xlo, double& ylo, double& xlw, double& ylw)
{
    if (xlw > xlo) {
        std::swap(xlo, xlw);
        std::swap(ylo, ylw);
    }
}

bool limb_points_valid(double xq, double xlo, double xlw)
{
    // The centroid must lie strictly between the two points, by a margin
    // that keeps both arctangents of eastwest_posangle away from a division
    // by (nearly) zero.
    constexpr double min_gap = 0.0001;  // pixels
    return !(xlo - xq < min_gap || xq - xlw < min_gap);
}

double eastwest_posangle(double xq, double yq, double xlo, double ylo, double xlw, double ylw)
{
    // y grows downwards, hence the reversed differences in the numerators.
    const double p1 = std::atan((yq - ylo) / (xlo - xq));
    const double p2 = std::atan((ylw - yq) / (xq - xlw));
    return 0.5 * (p1 + p2);
}

bool opposite_walks_agree(const double rh[4])
{
    return !(std::fabs(rh[0] - rh[2]) > 0.05 * 0.5 * (rh[0] + rh[2]) + 1 ||
             std::fabs(rh[1] - rh[3]) > 0.05 * 0.5 * (rh[1] + rh[3]) + 1);
}

bool measure_radii(const rgb_image& img, double xq, double yq, double ithr, unsigned char rgb[3],
                   disk_radii& disk)
{
    // Directions k = 0..3: east along the equator, north, west, south.
    double rh[4];
    for (int k = 0; k < 4; k++) {
        limb_ray ray;
        const double a = disk.posangle + k * half_pi;
        if (!walk_to_limb(img, xq, yq, a, ithr, rgb, ray)) return false;
        rh[k] = ray.rh;
    }
    if (!opposite_walks_agree(rh)) return false;
    disk.ra = 0.5 * (rh[0] + rh[2]);
    disk.rp = 0.5 * (rh[1] + rh[3]);
    if (0.98 < disk.ra / disk.rp && disk.ra / disk.rp < 1.02) {
        disk.ra = disk.rp = 0.5 * (disk.ra + disk.rp);
    }
    return true;
}
