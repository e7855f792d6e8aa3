// Smooth pseudo-random fields for the procedural textures: gradient noise on a lattice in
// three dimensions, evaluated on the unit sphere so that the textures are smooth across the
// 0/360 seam and over the poles. Pure functions of their arguments (no tables, no state).
#pragma once

#include <cstdint>

namespace spheroid
{

// Gradient noise at (x, y, z): zero on the lattice points, about -1...1, with continuous
// second derivatives.
double gradient_noise(double x, double y, double z, std::uint32_t seed);

// Fractal sum: octaves of gradient_noise at frequencies scale, 2 scale, 4 scale ..., each half
// the amplitude of the one before, divided by the sum of the amplitudes (about -1...1).
double fractal_noise(const double p[3], double scale, int octaves, std::uint32_t seed);

// A 32-bit hash of three lattice coordinates and a seed.
std::uint32_t lattice_hash(std::int64_t i, std::int64_t j, std::int64_t k, std::uint32_t seed);

}  // namespace spheroid
