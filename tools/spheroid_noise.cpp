#include "spheroid_noise.h"

#include <cmath>

namespace spheroid
{
namespace
{

// Ken Perlin's sixteen gradients: the twelve edge directions of a cube, four of them twice,
// so that a hash picks one with a mask.
constexpr double gradients[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};

// 6t^5 - 15t^4 + 10t^3.
double fade(double t)
{
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

// The last mixing rounds of a 32-bit hash (low bias, after C. Wellons).
std::uint32_t finish(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Per-axis parts of a lattice point's hash; a corner combines one of each.
std::uint32_t axis_part(std::int64_t v, std::uint32_t prime)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)) * prime;
}

constexpr std::uint32_t prime_i = 0x8da6b343u, prime_j = 0xd8163841u, prime_k = 0xcb1ab31fu;

double corner(std::uint32_t h, double dx, double dy, double dz)
{
    const double* g = gradients[finish(h) & 15u];
    return g[0] * dx + g[1] * dy + g[2] * dz;
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

}  // namespace

std::uint32_t lattice_hash(std::int64_t i, std::int64_t j, std::int64_t k, std::uint32_t seed)
{
    return finish(axis_part(i, prime_i) ^ axis_part(j, prime_j) ^ axis_part(k, prime_k) ^
                  finish(seed + 0x9e3779b9u));
}

double gradient_noise(double x, double y, double z, std::uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const std::int64_t i = static_cast<std::int64_t>(fx), j = static_cast<std::int64_t>(fy),
                       k = static_cast<std::int64_t>(fz);
    const double dx = x - fx, dy = y - fy, dz = z - fz;
    const double u = fade(dx), v = fade(dy), w = fade(dz);
    const std::uint32_t s = finish(seed + 0x9e3779b9u);
    const std::uint32_t i0 = axis_part(i, prime_i) ^ s, i1 = axis_part(i + 1, prime_i) ^ s;
    const std::uint32_t j0 = axis_part(j, prime_j), j1 = axis_part(j + 1, prime_j);
    const std::uint32_t k0 = axis_part(k, prime_k), k1 = axis_part(k + 1, prime_k);
    const double c000 = corner(i0 ^ j0 ^ k0, dx, dy, dz);
    const double c100 = corner(i1 ^ j0 ^ k0, dx - 1, dy, dz);
    const double c010 = corner(i0 ^ j1 ^ k0, dx, dy - 1, dz);
    const double c110 = corner(i1 ^ j1 ^ k0, dx - 1, dy - 1, dz);
    const double c001 = corner(i0 ^ j0 ^ k1, dx, dy, dz - 1);
    const double c101 = corner(i1 ^ j0 ^ k1, dx - 1, dy, dz - 1);
    const double c011 = corner(i0 ^ j1 ^ k1, dx, dy - 1, dz - 1);
    const double c111 = corner(i1 ^ j1 ^ k1, dx - 1, dy - 1, dz - 1);
    const double x00 = lerp(c000, c100, u), x10 = lerp(c010, c110, u);
    const double x01 = lerp(c001, c101, u), x11 = lerp(c011, c111, u);
    return lerp(lerp(x00, x10, v), lerp(x01, x11, v), w);
}

double fractal_noise(const double p[3], double scale, int octaves, std::uint32_t seed)
{
    double sum = 0.0, amplitude = 1.0, total = 0.0, f = scale;
    for (int o = 0; o < octaves; ++o) {
        // Each octave its own seed and offset, so that lattice points do not line up.
        const double shift = 0.37 * (o + 1);
        sum +=
            amplitude * gradient_noise(p[0] * f + shift, p[1] * f - shift, p[2] * f + 2.0 * shift,
                                       seed + 101u * static_cast<std::uint32_t>(o));
        total += amplitude;
        amplitude *= 0.5;
        f *= 2.0;
    }
    return total > 0.0 ? sum / total : 0.0;
}

}  // namespace spheroid
