// Saturn's rings for the test scenes: a radial profile of normal optical depth and
// reflectance from the inner edge of the C ring to the outer edge of the A ring, and the light
// a thin layer of that depth sends towards the Earth.
//
// The edges of the C ring, the B ring, the Cassini division and the A ring are the NSSDCA
// fact sheet's (spheroid_geometry.h). Inside them the profile is a plausible picture, not a
// measurement: the C ring faint and translucent (tau about 0.1), the B ring bright and nearly
// opaque (tau 1.5 to 2.5), the Cassini division thin (tau 0.1), the A ring in between (tau
// 0.5) with the Encke gap near its outer edge.
#pragma once

namespace spheroid
{

// Normal optical depth at r km from the centre; 0 outside the rings.
double ring_optical_depth(double r_km);

// Reflectance of the ring particles (red, green, blue) at r km; 0 outside the rings.
void ring_colour(double r_km, double rgb[3]);

// Fraction of the light crossing the ring at r km that the ring stops, along a direction
// whose sine of elevation above the ring plane is s (|s| > 0): 1 - exp(-tau / |s|).
double ring_opacity(double r_km, double s);

// Brightness of the ring at r km seen from elevation sine s_view with the Sun at elevation
// sine s_sun (same sign: the lit face; opposite: the unlit face, by light the layer lets
// through). A single-scattering layer: the lit face reflects
// 2 w mu0 / (mu0 + mu) (1 - exp(-tau (1/mu + 1/mu0))), the unlit face transmits
// 2 w mu0 / (mu0 - mu) (exp(-tau / mu0) - exp(-tau / mu)), mu = |s_view|, mu0 = |s_sun|,
// w the colour. Written to rgb; zeros when the Sun is in the ring plane.
void ring_light(double r_km, double s_view, double s_sun, double rgb[3]);

}  // namespace spheroid
