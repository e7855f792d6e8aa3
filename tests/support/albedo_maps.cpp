#include "albedo_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace
{

constexpr double deg = 3.14159265358979323846 / 180;

// Smooth value noise on the unit sphere: a hashed lattice in 3-D, cubic
// interpolation, octaves summed; about -1...1.
std::uint32_t hash3(std::int64_t i, std::int64_t j, std::int64_t k, std::uint32_t seed)
{
    std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B185EBCA87ull ^
                      static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4Full ^
                      static_cast<std::uint64_t>(k) * 0x165667B19E3779F9ull ^ seed;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

double lattice_noise(const double p[3], std::uint32_t seed)
{
    const double fx = std::floor(p[0]), fy = std::floor(p[1]), fz = std::floor(p[2]);
    const std::int64_t x = static_cast<std::int64_t>(fx), y = static_cast<std::int64_t>(fy),
                       z = static_cast<std::int64_t>(fz);
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = smooth(p[0] - fx), ty = smooth(p[1] - fy), tz = smooth(p[2] - fz);
    double sum = 0;
    for (int a = 0; a < 2; a++)
        for (int b = 0; b < 2; b++)
            for (int c = 0; c < 2; c++) {
                const double v = hash3(x + a, y + b, z + c, seed) / 4294967295.0 * 2 - 1;
                sum += v * (a ? tx : 1 - tx) * (b ? ty : 1 - ty) * (c ? tz : 1 - tz);
            }
    return sum;
}

double fractal(const double u[3], double scale, int octaves, std::uint32_t seed)
{
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; o++) {
        const double p[3] = {u[0] * scale, u[1] * scale, u[2] * scale};
        sum += amp * lattice_noise(p, seed + 7919u * o);
        norm += amp;
        amp *= 0.55;
        scale *= 2.03;
    }
    return sum / norm;
}

struct place {
    double lon, lat;
    double u[3];
};

place at(double lon, double lat)
{
    place p{lon, lat, {}};
    p.u[0] = std::cos(lat * deg) * std::cos(lon * deg);
    p.u[1] = -std::cos(lat * deg) * std::sin(lon * deg);
    p.u[2] = std::sin(lat * deg);
    return p;
}

// A marking: its centre, its half sizes along longitude and latitude
// (degrees on the surface), and how much it changes the log albedo.
struct marking {
    double lon, lat, along, across, depth;
};

// Log albedo of a soft marking at p; the edge wanders with the noise.
double marking_at(const marking& m, const place& p, double wander)
{
    double dl = std::remainder(p.lon - m.lon, 360.0) * std::cos(p.lat * deg);
    const double db = p.lat - m.lat;
    const double r2 = (dl * dl) / (m.along * m.along) + (db * db) / (m.across * m.across);
    if (r2 > 16) return 0;
    const double r = std::sqrt(r2) * (1 + 0.35 * wander);
    return m.depth * std::exp(-0.5 * r * r * r);
}

// Mars: the classical dark markings (negative) and bright basins (positive).
constexpr marking mars_markings[] = {
    {290, 10, 9, 16, -0.75},   // Syrtis Major
    {345, -8, 22, 5, -0.55},   // Sinus Sabaeus
    {0, -3, 8, 4, -0.55},      // Sinus Meridiani
    {25, -10, 6, 10, -0.45},   // Margaritifer Sinus
    {40, -25, 20, 10, -0.55},  // Mare Erythraeum
    {50, -15, 6, 4, -0.4},     // Aurorae Sinus
    {88, -27, 5, 4, -0.45},    // Solis Lacus
    {150, -30, 22, 8, -0.5},   // Mare Sirenum
    {210, -22, 22, 8, -0.55},  // Mare Cimmerium
    {250, -15, 18, 8, -0.5},   // Mare Tyrrhenum
    {275, -25, 10, 8, -0.35},  // Iapygia, Mare Hadriacum
    {30, 45, 14, 11, -0.6},    // Mare Acidalium
    {30, 30, 6, 4, -0.35},     // Niliacus Lacus
    {250, 47, 18, 9, -0.35},   // Utopia
    {185, 45, 8, 5, -0.25},    // Propontis
    {205, 15, 5, 3, -0.3},     // Cerberus
    {320, 62, 40, 5, -0.35},   // Mare Boreum (part of the polar collar)
    {290, -42, 13, 11, 0.35},  // Hellas
    {43, -50, 7, 6, 0.3},      // Argyre
    {110, 10, 35, 20, 0.12},   // Tharsis
    {330, 20, 25, 15, 0.1},    // Arabia
    {215, 25, 12, 10, 0.08},   // Elysium
};

double mars_log_albedo(const place& p)
{
    const double wander = fractal(p.u, 6, 3, 11);
    double l = 0;
    for (const marking& m : mars_markings) l += marking_at(m, p, wander);
    // The southern mid-latitudes darker all round, the dark collar about
    // the south polar cap, and shades at every scale.
    l -= 0.18 * std::exp(-0.5 * std::pow((p.lat + 25) / 14, 2));
    l -= 0.3 * std::exp(-0.5 * std::pow((p.lat + 62) / 5, 2));
    l += 0.16 * fractal(p.u, 2.5, 5, 23) + 0.06 * fractal(p.u, 20, 3, 29);
    return l;
}

void mars_colour(const place& p, double rgb[3])
{
    const double l = mars_log_albedo(p);
    // Bright deserts orange, dark areas greyer: the contrast falls from red
    // to blue.
    const double desert[3] = {0.62, 0.36, 0.20};
    const double contrast[3] = {1.0, 0.8, 0.45};
    for (int c = 0; c < 3; c++) rgb[c] = desert[c] * std::exp(contrast[c] * l);
    // The polar caps: the north's residual cap, the south's smaller one.
    const double edge = 3 * fractal(p.u, 8, 3, 31);
    double cap = 0;
    if (p.lat > 70) cap = std::clamp((p.lat - 80 - edge) / 2, 0.0, 1.0);
    if (p.lat < -75) cap = std::clamp((-p.lat - 84 - edge) / 2, 0.0, 1.0);
    const double ice[3] = {0.85, 0.85, 0.86};
    for (int c = 0; c < 3; c++) rgb[c] += cap * (ice[c] - rgb[c]);
}

// Mercury: broad shades of the smooth plains and the low-reflectance
// material, the Caloris basin, craters and the bright ray systems.
constexpr marking mercury_markings[] = {
    {162, 31, 18, 18, 0.14},    // Caloris, its smooth plains
    {162, 31, 24, 24, -0.08},   // and its darker surroundings
    {330, 65, 60, 14, 0.12},    // the northern smooth plains
    {164, -16, 15, 12, -0.22},  // low-reflectance material about Tolstoj
    {60, -40, 25, 15, -0.15},   // low-reflectance material of the south
    {250, 10, 30, 20, -0.1},   {110, -5, 20, 25, 0.08},
};

struct ray_crater {
    double lon, lat, reach, strength;
};

constexpr ray_crater mercury_rays[] = {
    {31.5, -11.3, 25, 0.5},   // Kuiper
    {343.2, 57.8, 40, 0.6},   // Hokusai
    {12.5, -33.9, 30, 0.45},  // Debussy
    {127, 37, 18, 0.35},      // Degas
    {170, -32, 15, 0.3},      // Basho
};

double crater_field(const double u[3], double cells, std::uint32_t seed)
{
    // Craters in the cells of a lattice: a dark floor, a bright rim.
    const double p[3] = {u[0] * cells, u[1] * cells, u[2] * cells};
    double f = 0;
    for (int a = -1; a <= 1; a++)
        for (int b = -1; b <= 1; b++)
            for (int c = -1; c <= 1; c++) {
                const std::int64_t i = static_cast<std::int64_t>(std::floor(p[0])) + a;
                const std::int64_t j = static_cast<std::int64_t>(std::floor(p[1])) + b;
                const std::int64_t k = static_cast<std::int64_t>(std::floor(p[2])) + c;
                const std::uint32_t h = hash3(i, j, k, seed);
                if ((h & 0xff) > 140) continue;
                const double cx = i + ((h >> 8) & 0xff) / 255.0;
                const double cy = j + ((h >> 16) & 0xff) / 255.0;
                const double cz = k + ((h >> 24) & 0xff) / 255.0;
                const double rad = 0.2 + 0.25 * (hash3(k, j, i, seed) & 0xff) / 255.0;
                const double d = std::sqrt((p[0] - cx) * (p[0] - cx) + (p[1] - cy) * (p[1] - cy) +
                                           (p[2] - cz) * (p[2] - cz)) /
                                 rad;
                if (d < 0.8)
                    f -= 0.12 * (1 - 0.5 * d);
                else if (d < 1.1)
                    f += 0.1;
                else if (d < 1.8)
                    f += 0.06 * (1.8 - d) / 0.7;
            }
    return f;
}

double mercury_log_albedo(const place& p)
{
    const double wander = fractal(p.u, 5, 3, 41);
    double l = 0;
    for (const marking& m : mercury_markings) l += marking_at(m, p, wander);
    for (const ray_crater& r : mercury_rays) {
        const place c = at(r.lon, r.lat);
        const double cos_t = p.u[0] * c.u[0] + p.u[1] * c.u[1] + p.u[2] * c.u[2];
        const double theta = std::acos(std::clamp(cos_t, -1.0, 1.0)) / deg;
        if (theta > 2 * r.reach) continue;
        const double az = std::atan2(p.u[1] - c.u[1], p.u[0] - c.u[0] + p.u[2] - c.u[2]);
        const double rays = std::pow(std::max(0.0, std::cos(9 * az + r.lon)), 20.0) +
                            std::pow(std::max(0.0, std::cos(13 * az + r.lat)), 20.0);
        l += r.strength *
             (0.5 * rays * std::exp(-theta / (0.4 * r.reach)) + std::exp(-std::pow(theta / 2, 2)));
    }
    l += 0.12 * fractal(p.u, 3, 5, 47);
    l += crater_field(p.u, 9, 53) + crater_field(p.u, 27, 59);
    return l;
}

void mercury_colour(const place& p, double rgb[3])
{
    const double l = mercury_log_albedo(p);
    const double grey[3] = {0.42, 0.40, 0.37};
    for (int c = 0; c < 3; c++) rgb[c] = grey[c] * std::exp(l * (c == 2 ? 1.1 : 1.0));
}

template <class Colour>
spheroid::texture_image make_map(double gpp, Colour colour)
{
    spheroid::texture_image img;
    img.width = static_cast<int>(360 / gpp + 0.5);
    img.height = static_cast<int>(180 / gpp + 0.5);
    img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
    for (int i = 0; i < img.height; i++)
        for (int j = 0; j < img.width; j++) {
            const double lon = 360 - (j + 0.5) * 360.0 / img.width;
            const double lat = 90 - (i + 0.5) * 180.0 / img.height;
            colour(at(lon, lat), &img.rgb[(static_cast<size_t>(i) * img.width + j) * 3]);
        }
    return img;
}

}  // namespace

spheroid::texture_image mars_albedo_map(double gpp)
{
    return make_map(gpp, mars_colour);
}

spheroid::texture_image mercury_albedo_map(double gpp)
{
    return make_map(gpp, mercury_colour);
}

spheroid::texture image_texture(const spheroid::texture_image& map)
{
    spheroid::texture t;
    t.kind = spheroid::texture_kind::image;
    t.image = std::make_shared<const spheroid::texture_image>(map);
    t.grid = spheroid::image_grid::cells;
    t.image_rows = spheroid::latitude_kind::graphic;
    return t;
}
