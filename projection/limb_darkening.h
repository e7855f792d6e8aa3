// Undoing the limb darkening of a sample: towards the limb the disk is
// darker by (1 + beta * mu) / (1 + beta), mu the cosine between the line of
// sight and the surface normal, so the sample is multiplied back by the
// inverse. mu is sqrt(1 - x3^2 - y3^2) for the point (x3, y3) on the unit disk.
#pragma once

#include <cmath>

#include "rgb_image.h"

inline double limb_darkening_factor(double beta, double x3, double y3)
{
    return (1 + beta) / (1 + beta * std::sqrt(1 - x3 * x3 - y3 * y3));
}

// Each channel of the sample times cl, clamped at 255, truncated.
inline void store_corrected(unsigned char out[3], const unsigned char rgb[3], double cl)
{
    for (int k = 0; k < 3; k++) {
        double hrgb = sampling::byte_value(rgb[k]) * cl;
        if (hrgb > 255) hrgb = 255;
        out[k] = static_cast<unsigned char>(static_cast<int>(hrgb));
    }
}
