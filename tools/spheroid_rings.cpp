#include "spheroid_rings.h"

#include <cmath>

#include "spheroid_geometry.h"

namespace spheroid
{
namespace
{

// One stretch of the profile: from r0 to r1 km the optical depth goes linearly from tau0 to
// tau1, the colour is rgb.
struct ring_stretch {
    double r0, r1, tau0, tau1;
    double rgb[3];
};

// The Encke gap: centre 133,589 km, about 325 km wide.
constexpr double encke_inner_km = 133427.0;
constexpr double encke_outer_km = 133752.0;

constexpr ring_stretch stretches[] = {
    // C ring: faint, brownish grey, with a denser plateau in its outer part.
    {ring_c_inner_km, 84000.0, 0.06, 0.10, {0.22, 0.20, 0.18}},
    {84000.0, 88500.0, 0.10, 0.12, {0.24, 0.22, 0.19}},
    {88500.0, 89800.0, 0.35, 0.35, {0.30, 0.27, 0.23}},
    {89800.0, ring_b_inner_km, 0.12, 0.20, {0.26, 0.24, 0.20}},
    // B ring: bright, creamy, nearly opaque in its core.
    {ring_b_inner_km, 99000.0, 1.2, 1.6, {0.62, 0.57, 0.47}},
    {99000.0, 104000.0, 2.2, 2.4, {0.70, 0.64, 0.52}},
    {104000.0, 110000.0, 2.5, 2.2, {0.72, 0.66, 0.54}},
    {110000.0, ring_b_outer_km, 1.8, 1.5, {0.66, 0.60, 0.49}},
    // Cassini division: thin and dark.
    {ring_b_outer_km, ring_a_inner_km, 0.10, 0.14, {0.18, 0.17, 0.15}},
    // A ring, with the Encke gap.
    {ring_a_inner_km, 128000.0, 0.55, 0.60, {0.52, 0.48, 0.40}},
    {128000.0, encke_inner_km, 0.50, 0.45, {0.50, 0.46, 0.39}},
    {encke_inner_km, encke_outer_km, 0.01, 0.01, {0.20, 0.19, 0.17}},
    {encke_outer_km, ring_a_outer_km, 0.40, 0.35, {0.48, 0.44, 0.37}},
};

const ring_stretch* stretch_at(double r_km)
{
    if (!(r_km >= ring_c_inner_km && r_km <= ring_a_outer_km)) return nullptr;
    for (const ring_stretch& s : stretches)
        if (r_km <= s.r1) return &s;
    return nullptr;
}

}  // namespace

double ring_optical_depth(double r_km)
{
    const ring_stretch* s = stretch_at(r_km);
    if (!s) return 0.0;
    const double t = (r_km - s->r0) / (s->r1 - s->r0);
    return s->tau0 + (s->tau1 - s->tau0) * t;
}

void ring_colour(double r_km, double rgb[3])
{
    const ring_stretch* s = stretch_at(r_km);
    for (int c = 0; c < 3; ++c) rgb[c] = s ? s->rgb[c] : 0.0;
}

double ring_opacity(double r_km, double s)
{
    const double tau = ring_optical_depth(r_km);
    if (tau <= 0.0) return 0.0;
    return 1.0 - std::exp(-tau / std::fabs(s));
}

void ring_light(double r_km, double s_view, double s_sun, double rgb[3])
{
    const double tau = ring_optical_depth(r_km);
    const double mu = std::fabs(s_view), mu0 = std::fabs(s_sun);
    double f = 0.0;
    if (tau > 0.0 && mu > 0.0 && mu0 > 0.0) {
        if ((s_view > 0.0) == (s_sun > 0.0)) {
            f = 2.0 * mu0 / (mu0 + mu) * (1.0 - std::exp(-tau * (1.0 / mu + 1.0 / mu0)));
        } else if (std::fabs(mu0 - mu) > 1e-9 * mu0) {
            f = 2.0 * mu0 / (mu0 - mu) * (std::exp(-tau / mu0) - std::exp(-tau / mu));
        } else {  // the limit mu -> mu0
            f = 2.0 * tau / mu * std::exp(-tau / mu);
        }
    }
    ring_colour(r_km, rgb);
    for (int c = 0; c < 3; ++c) rgb[c] *= f;
}

}  // namespace spheroid
