// The test planets' surfaces. Every procedural planet is a function of the planetographic
// direction (its unit vector for the noise, so that nothing breaks at the seam or the poles);
// the features sit at fixed places so that tests can look for them.
#include "spheroid_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "spheroid_geometry.h"
#include "spheroid_noise.h"
#include "spheroid_parallel.h"

namespace spheroid
{
namespace
{

// A point of the surface as the procedural planets see it.
struct where {
    double lon, lat;  // west longitude, planetographic latitude, degrees
    double cos_lat;
    double u[3];  // planetographic unit vector, body frame
};

where make_where(double lon, double lat)
{
    where w;
    w.lon = lon;
    w.lat = lat;
    const double b = lat * deg, l = lon * deg;
    w.cos_lat = std::cos(b);
    w.u[0] = w.cos_lat * std::cos(l);
    w.u[1] = -w.cos_lat * std::sin(l);
    w.u[2] = std::sin(b);
    return w;
}

// Longitude difference a - b wrapped into [-180, 180).
double lon_diff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d < -180.0) d += 360.0;
    if (d >= 180.0) d -= 360.0;
    return d;
}

// 0 below t = -0.5, 1 above t = 0.5, smooth between.
double step(double t)
{
    const double s = std::clamp(t + 0.5, 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

// (1 - t^2)^2 inside |t| < 1.
double bump(double t)
{
    const double v = 1.0 - t * t;
    return v > 0.0 ? v * v : 0.0;
}

void mix(double c[3], const double to[3], double w)
{
    for (int i = 0; i < 3; ++i) c[i] += (to[i] - c[i]) * w;
}

void scale(double c[3], double f)
{
    for (int i = 0; i < 3; ++i) c[i] *= f;
}

// A band of latitude: from its south edge up to the next band's.
struct band {
    double south_edge;
    double rgb[3];
};

// Colour of a banded profile at latitude x; bands listed from south to north, the first one's
// edge ignored; each edge blended over `width` degrees.
template <std::size_t n>
void band_colour(const band (&bands)[n], double x, double width, double c[3])
{
    for (int i = 0; i < 3; ++i) c[i] = bands[0].rgb[i];
    for (std::size_t k = 1; k < n; ++k)
        mix(c, bands[k].rgb, step((x - bands[k].south_edge) / width));
}

// An elliptic feature: half sizes along the parallel (a) and the meridian (b), degrees.
struct oval {
    double lat, lon, a, b;
};

// The oval's elliptic distance (1 on its edge), or a large value far from it.
double oval_distance(const where& w, const oval& o)
{
    const double dlat = (w.lat - o.lat) / o.b;
    if (std::fabs(dlat) > 3.0) return 1e9;
    const double dlon = lon_diff(w.lon, o.lon) * w.cos_lat / o.a;
    return std::sqrt(dlat * dlat + dlon * dlon);
}

// --- Jupiter-like -------------------------------------------------------------------------

constexpr band jupiter_bands[] = {
    {-90.0, {0.42, 0.40, 0.38}},  // south polar region
    {-52.0, {0.60, 0.56, 0.49}},  // south-south temperate zone
    {-45.0, {0.47, 0.42, 0.36}},  // south-south temperate belt
    {-40.0, {0.69, 0.65, 0.56}},  // south temperate zone
    {-34.0, {0.45, 0.38, 0.31}},  // south temperate belt
    {-27.0, {0.76, 0.71, 0.61}},  // south tropical zone
    {-20.0, {0.41, 0.30, 0.22}},  // south equatorial belt
    {-7.0, {0.78, 0.72, 0.60}},   // equatorial zone
    {7.0, {0.39, 0.28, 0.20}},    // north equatorial belt
    {18.0, {0.74, 0.70, 0.60}},   // north tropical zone
    {24.0, {0.43, 0.34, 0.27}},   // north temperate belt
    {31.0, {0.70, 0.66, 0.56}},   // north temperate zone
    {38.0, {0.46, 0.41, 0.35}},   // north-north temperate belt
    {43.0, {0.62, 0.58, 0.50}},   // north-north temperate zone
    {52.0, {0.45, 0.43, 0.40}},   // north polar region
};

constexpr oval red_spot = {-22.5, 60.0, 11.0, 6.0};
constexpr oval white_ovals[] = {
    {-33.5, 100.0, 3.5, 2.5}, {-33.5, 165.0, 3.5, 2.5}, {-33.5, 240.0, 3.0, 2.2}};
constexpr oval barges[] = {
    {16.5, 20.0, 3.0, 1.4}, {16.5, 140.0, 3.0, 1.4}, {16.5, 250.0, 2.5, 1.2}};
constexpr int hot_spot_count = 10;
constexpr double hot_spot_lat = 6.5, hot_spot_first_lon = 15.0;

void jupiter(const where& w, unsigned seed, double c[3])
{
    // Turbulence from about 15 down to 1 degree; it also frays the belts' edges.
    const double turbulence = fractal_noise(w.u, 24.0, 5, seed + 13u);
    const double warp = 3.0 * fractal_noise(w.u, 2.5, 3, seed) + 0.8 * turbulence;
    band_colour(jupiter_bands, w.lat + warp, 1.2, c);
    // The faint equatorial band.
    const double eb[3] = {0.68, 0.62, 0.50};
    mix(c, eb, 0.6 * bump((w.lat + 0.5 * warp) / 1.2));

    // Zonal streaks (noise stretched along the parallels), and the polar regions mottled.
    const double stretched[3] = {1.5 * w.u[0], 1.5 * w.u[1], 25.0 * w.lat * deg};
    const double streaks = fractal_noise(stretched, 1.0, 2, seed + 11u);
    const double polar = step((std::fabs(w.lat) - 50.0) / 8.0);
    scale(c, 1.0 + 0.18 * streaks * (1.0 - polar) + (0.20 + 0.25 * polar) * turbulence);

    // The red spot and its bright hollow.
    const double d = oval_distance(w, red_spot);
    if (d < 1.6) {
        const double hollow[3] = {0.82, 0.77, 0.66};
        mix(c, hollow, 0.7 * bump((d - 1.17) / 0.2));
        const double red[3] = {0.70, 0.38, 0.26};
        const double swirl =
            0.08 * gradient_noise(w.u[0] * 40.0, w.u[1] * 40.0, w.u[2] * 40.0, seed);
        mix(c, red, step((1.0 - d) / 0.15));
        if (d < 1.0) scale(c, 1.0 + swirl * (1.0 - d));
    }
    const double white[3] = {0.88, 0.86, 0.82};
    for (const oval& o : white_ovals) {
        const double e = oval_distance(w, o);
        if (e < 1.5) mix(c, white, step((1.0 - e) / 0.25));
    }
    const double barge[3] = {0.33, 0.20, 0.15};
    for (const oval& o : barges) {
        const double e = oval_distance(w, o);
        if (e < 1.5) mix(c, barge, step((1.0 - e) / 0.25));
    }

    // Hot spots on the north equatorial belt's south edge, and the festoons they trail into
    // the equatorial zone, curving west as they go south.
    if (w.lat > -1.0 && w.lat < 10.0) {
        const double hot[3] = {0.27, 0.29, 0.33};
        for (int k = 0; k < hot_spot_count; ++k) {
            const double lon = hot_spot_first_lon + 36.0 * k;
            const double e = oval_distance(w, {hot_spot_lat, lon, 2.5, 1.2});
            if (e < 1.5) mix(c, hot, step((1.0 - e) / 0.3));
            if (w.lat > 0.5 && w.lat < hot_spot_lat) {
                const double centre = lon + 1.8 * (hot_spot_lat - w.lat);
                const double across = lon_diff(w.lon, centre) / 0.8;
                const double depth = 0.35 * (w.lat - 0.5) / (hot_spot_lat - 0.5);
                if (std::fabs(across) < 4.0)
                    scale(c, 1.0 - depth * std::exp(-0.5 * across * across));
            }
        }
    }
}

// --- Saturn-like --------------------------------------------------------------------------

constexpr band saturn_bands[] = {
    {-90.0, {0.58, 0.58, 0.58}}, {-70.0, {0.70, 0.66, 0.56}}, {-50.0, {0.76, 0.70, 0.54}},
    {-35.0, {0.84, 0.76, 0.58}}, {-20.0, {0.76, 0.68, 0.50}}, {-10.0, {0.90, 0.82, 0.62}},
    {12.0, {0.74, 0.66, 0.48}},  {20.0, {0.84, 0.77, 0.58}},  {35.0, {0.72, 0.66, 0.50}},
    {45.0, {0.78, 0.72, 0.56}},  {60.0, {0.70, 0.66, 0.55}},  {70.0, {0.55, 0.58, 0.60}},
};

constexpr double hexagon_apothem_deg = 12.0;  // polar distance of the hexagon's sides
constexpr oval saturn_storm = {42.0, 110.0, 5.0, 3.0};

void saturn(const where& w, unsigned seed, double c[3])
{
    const double warp = 0.6 * fractal_noise(w.u, 3.0, 3, seed);
    band_colour(saturn_bands, w.lat + warp, 3.0, c);
    const double stretched[3] = {1.5 * w.u[0], 1.5 * w.u[1], 30.0 * w.lat * deg};
    scale(c, 1.0 + 0.06 * fractal_noise(stretched, 1.0, 3, seed + 11u) +
                 0.05 * fractal_noise(w.u, 20.0, 4, seed + 13u));
    if (w.lat > 70.0) {
        const double polar = 90.0 - w.lat;
        const double a = std::fmod(w.lon + 30.0, 60.0) - 30.0;
        const double edge = hexagon_apothem_deg / std::cos(a * deg);
        const double inside[3] = {0.42, 0.46, 0.52};
        mix(c, inside, step((edge - polar) / 1.0));
    }
    const double e = oval_distance(w, saturn_storm);
    const double white[3] = {0.93, 0.90, 0.80};
    if (e < 1.5) mix(c, white, step((1.0 - e) / 0.3));
}

// --- Mars-like ----------------------------------------------------------------------------

// A dark region: centre, Gaussian widths in latitude and along the parallel, strength.
struct mare {
    double lat, lon, sigma_lat, sigma_lon, strength;
};

constexpr mare maria[] = {
    {10.0, 290.0, 10.0, 6.0, 1.0},   // Syrtis Major
    {-8.0, 340.0, 5.0, 20.0, 0.9},   // Sinus Sabaeus
    {-3.0, 0.0, 4.0, 8.0, 1.0},      // Sinus Meridiani
    {-25.0, 40.0, 8.0, 18.0, 0.9},   // Mare Erythraeum
    {45.0, 30.0, 10.0, 15.0, 1.0},   // Mare Acidalium
    {-22.0, 215.0, 7.0, 20.0, 0.9},  // Mare Cimmerium
    {-18.0, 255.0, 7.0, 14.0, 0.9},  // Mare Tyrrhenum
    {-30.0, 155.0, 6.0, 16.0, 0.8},  // Mare Sirenum
    {45.0, 250.0, 10.0, 16.0, 0.7},  // Utopia
    {-27.0, 88.0, 4.0, 5.0, 0.8},    // Solis Lacus
};
constexpr oval hellas = {-42.0, 290.0, 12.0, 9.0};
constexpr oval argyre = {-50.0, 43.0, 6.0, 5.0};

void mars(const where& w, unsigned seed, double c[3])
{
    double dark = 0.35 * fractal_noise(w.u, 3.0, 4, seed);
    for (const mare& m : maria) {
        const double a = (w.lat - m.lat) / m.sigma_lat;
        if (std::fabs(a) > 4.0) continue;
        const double b = lon_diff(w.lon, m.lon) * w.cos_lat / m.sigma_lon;
        dark += m.strength * std::exp(-0.5 * (a * a + b * b));
    }
    dark += 0.6 * bump((w.lat + 60.0) / 10.0);  // Mare Australe
    const double desert[3] = {0.72, 0.44, 0.26}, maria_rgb[3] = {0.34, 0.24, 0.19};
    for (int i = 0; i < 3; ++i) c[i] = desert[i];
    mix(c, maria_rgb, step((dark - 0.55) / 0.25));
    const double basin[3] = {0.86, 0.66, 0.48};
    for (const oval& o : {hellas, argyre}) {
        const double e = oval_distance(w, o);
        if (e < 1.5) mix(c, basin, step((1.0 - e) / 0.4));
    }
    scale(c, 1.0 + 0.10 * fractal_noise(w.u, 16.0, 4, seed + 5u));
    const double ice[3] = {0.93, 0.93, 0.94};
    if (w.lat > 65.0)
        mix(c, ice, step((w.lat - 74.0 - 4.0 * fractal_noise(w.u, 6.0, 3, seed + 9u)) / 2.0));
    if (w.lat < -72.0)
        mix(c, ice, step((-w.lat - 80.0 - 3.0 * fractal_noise(w.u, 6.0, 3, seed + 19u)) / 2.0));
}

// --- Mercury-like -------------------------------------------------------------------------

// Craters in cells of 1 / cells_per_unit on the unit vector's coordinates: each cell holds
// one crater with probability 0.6. The albedo factor they give at u.
double crater_factor(const double u[3], double cells_per_unit, unsigned seed)
{
    double f = 1.0;
    const double s = cells_per_unit;
    const std::int64_t ci = static_cast<std::int64_t>(std::floor(u[0] * s));
    const std::int64_t cj = static_cast<std::int64_t>(std::floor(u[1] * s));
    const std::int64_t ck = static_cast<std::int64_t>(std::floor(u[2] * s));
    for (std::int64_t i = ci - 1; i <= ci + 1; ++i)
        for (std::int64_t j = cj - 1; j <= cj + 1; ++j)
            for (std::int64_t k = ck - 1; k <= ck + 1; ++k) {
                const std::uint32_t h = lattice_hash(i, j, k, seed);
                if ((h & 0xffu) >= 153u) continue;
                const double ox = ((h >> 8) & 0xffu) / 255.0, oy = ((h >> 16) & 0xffu) / 255.0,
                             oz = ((h >> 24) & 0xffu) / 255.0;
                double centre[3] = {(i + ox) / s, (j + oy) / s, (k + oz) / s};
                const double len = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] +
                                             centre[2] * centre[2]);
                if (len < 1e-6) continue;
                for (double& v : centre) v /= len;
                const double radius =
                    (0.15 + 0.2 * (lattice_hash(k, j, i, seed) & 0xffu) / 255.0) / s;
                const double d = std::sqrt((u[0] - centre[0]) * (u[0] - centre[0]) +
                                           (u[1] - centre[1]) * (u[1] - centre[1]) +
                                           (u[2] - centre[2]) * (u[2] - centre[2])) /
                                 radius;
                if (d >= 1.8) continue;
                if (d < 0.85)
                    f *= 0.88 + 0.06 * d;  // the floor, darker towards the middle
                else if (d < 1.05)
                    f *= 1.18;  // the rim
                else
                    f *= 1.0 + 0.10 * (1.8 - d) / 0.75;  // ejecta
            }
    return f;
}

struct ray_system {
    double lat, lon;
    int k1, k2;
};

constexpr ray_system ray_systems[] = {
    {-20.0, 30.0, 7, 11}, {35.0, 150.0, 9, 13}, {-50.0, 260.0, 5, 8}};

void mercury(const where& w, unsigned seed, double c[3])
{
    const double grey[3] = {0.45, 0.43, 0.41};
    for (int i = 0; i < 3; ++i) c[i] = grey[i];
    scale(c, 1.0 + 0.15 * fractal_noise(w.u, 2.0, 5, seed));
    scale(c, crater_factor(w.u, 8.0, seed + 3u) * crater_factor(w.u, 24.0, seed + 5u));
    for (const ray_system& r : ray_systems) {
        const where centre = make_where(r.lon, r.lat);
        const double cos_t = w.u[0] * centre.u[0] + w.u[1] * centre.u[1] + w.u[2] * centre.u[2];
        const double theta = std::acos(std::clamp(cos_t, -1.0, 1.0)) / deg;
        if (theta > 60.0) continue;
        // Azimuth about the centre: east and north in its tangent plane.
        const double l = r.lon * deg, b = r.lat * deg;
        const double east[3] = {std::sin(l), std::cos(l), 0.0};
        const double north[3] = {-std::sin(b) * std::cos(l), std::sin(b) * std::sin(l),
                                 std::cos(b)};
        const double az = std::atan2(w.u[0] * east[0] + w.u[1] * east[1],
                                     w.u[0] * north[0] + w.u[1] * north[1] + w.u[2] * north[2]);
        const double rays = std::pow(std::max(0.0, std::cos(r.k1 * az + 0.3)), 30.0) +
                            std::pow(std::max(0.0, std::cos(r.k2 * az + 1.1)), 30.0);
        scale(c, 1.0 + 0.35 * rays * std::exp(-theta / 20.0) +
                     0.6 * std::exp(-(theta / 2.5) * (theta / 2.5)));
    }
}

// --- Venus-like ---------------------------------------------------------------------------

constexpr double venus_y_lon = 200.0;  // where the dark Y's arms meet its stem

void venus(const where& w, unsigned seed, double c[3])
{
    const double cloud[3] = {0.88, 0.85, 0.76};
    for (int i = 0; i < 3; ++i) c[i] = cloud[i];
    const double dl = lon_diff(w.lon, venus_y_lon);
    double dark = 0.0;
    if (dl >= 0.0 && dl < 70.0) {
        const double fade = 1.0 - dl / 70.0;
        for (double arm : {0.6, -0.6}) {
            const double t = (w.lat - arm * dl) / 6.0;
            dark = std::max(dark, fade * std::exp(-0.5 * t * t));
        }
    } else if (dl < 0.0 && dl > -80.0) {
        const double t = w.lat / 7.0;
        dark = (1.0 + dl / 80.0) * std::exp(-0.5 * t * t);
    }
    scale(c, 1.0 - 0.10 * dark + 0.03 * std::sin(w.lat * 6.0 * deg) +
                 0.04 * fractal_noise(w.u, 4.0, 4, seed));
}

// --- lines, images, spots -----------------------------------------------------------------

void lines(const texture& t, double lon, double lat, double c[3])
{
    for (int i = 0; i < 3; ++i) c[i] = t.flat_rgb[i];
    const double s = t.line_sigma_deg;
    double f = 1.0;
    for (double l : t.line_lats_deg) {
        const double d = (lat - l) / s;
        if (std::fabs(d) < 6.0) f *= 1.0 - t.line_depth * std::exp(-0.5 * d * d);
    }
    for (double l : t.line_lons_deg) {
        const double d = lon_diff(lon, l) / s;
        if (std::fabs(d) < 6.0) f *= 1.0 - t.line_depth * std::exp(-0.5 * d * d);
    }
    scale(c, f);
}

void image_sample(const texture_image& img, image_grid grid, double lon, double lat, double c[3])
{
    const int w = img.width, h = img.height;
    double col = 0.0, row = 0.0;
    if (grid == image_grid::map) {
        const double gpp = 360.0 / w;
        col = w - lon / gpp;
        row = h / 2 - lat / gpp;
    } else {
        col = (360.0 - lon) / 360.0 * w - 0.5;
        row = (90.0 - lat) / 180.0 * h - 0.5;
    }
    row = std::clamp(row, 0.0, h - 1.0);
    const double fc = std::floor(col), fr = std::floor(row);
    const double tc = col - fc, tr = row - fr;
    int c0 = static_cast<int>(std::fmod(fc, static_cast<double>(w)));
    if (c0 < 0) c0 += w;
    const int c1 = c0 + 1 == w ? 0 : c0 + 1;
    const int r0 = static_cast<int>(fr), r1 = std::min(r0 + 1, h - 1);
    const auto at = [&](int r, int cc, int ch) {
        return img.rgb[(static_cast<std::size_t>(r) * w + cc) * 3 + ch];
    };
    for (int ch = 0; ch < 3; ++ch) {
        const double top = at(r0, c0, ch) + (at(r0, c1, ch) - at(r0, c0, ch)) * tc;
        const double bottom = at(r1, c0, ch) + (at(r1, c1, ch) - at(r1, c0, ch)) * tc;
        c[ch] = top + (bottom - top) * tr;
    }
}

double spot_factor(const std::vector<spot>& spots, const where& w)
{
    double f = 1.0;
    for (const spot& s : spots) {
        const where centre = make_where(s.lon_deg, s.lat_deg);
        const double cos_d = w.u[0] * centre.u[0] + w.u[1] * centre.u[1] + w.u[2] * centre.u[2];
        const double d = std::acos(std::clamp(cos_d, -1.0, 1.0)) / deg / s.sigma_deg;
        if (d < 4.0) f *= 1.0 + (s.level - 1.0) * std::exp(-0.5 * d * d);
    }
    return f;
}

}  // namespace

void texture_rgb(const texture& t, double lon, double lat_graphic, double lat_centric,
                 double rgb[3])
{
    switch (t.kind) {
        case texture_kind::flat:
            for (int i = 0; i < 3; ++i) rgb[i] = t.flat_rgb[i];
            break;
        case texture_kind::lines:
            lines(t, lon, t.line_rows == latitude_kind::graphic ? lat_graphic : lat_centric, rgb);
            break;
        case texture_kind::image:
            if (t.image && t.image->width > 0 && t.image->height > 0) {
                image_sample(*t.image, t.grid, lon,
                             t.image_rows == latitude_kind::graphic ? lat_graphic : lat_centric,
                             rgb);
            } else {
                rgb[0] = rgb[1] = rgb[2] = 0.0;
            }
            break;
        case texture_kind::banded:
            jupiter(make_where(lon, lat_graphic), t.seed, rgb);
            break;
        case texture_kind::saturn:
            saturn(make_where(lon, lat_graphic), t.seed, rgb);
            break;
        case texture_kind::mars:
            mars(make_where(lon, lat_graphic), t.seed, rgb);
            break;
        case texture_kind::mercury:
            mercury(make_where(lon, lat_graphic), t.seed, rgb);
            break;
        case texture_kind::venus:
            venus(make_where(lon, lat_graphic), t.seed, rgb);
            break;
    }
    if (!t.spots.empty()) scale(rgb, spot_factor(t.spots, make_where(lon, lat_graphic)));
}

bool texture_kind_from_name(const std::string& name, texture_kind& out)
{
    static const struct {
        const char* name;
        texture_kind kind;
    } names[] = {{"flat", texture_kind::flat},      {"banded", texture_kind::banded},
                 {"jupiter", texture_kind::banded}, {"saturn", texture_kind::saturn},
                 {"mars", texture_kind::mars},      {"mercury", texture_kind::mercury},
                 {"venus", texture_kind::venus},    {"lines", texture_kind::lines}};
    for (const auto& n : names)
        if (name == n.name) {
            out = n.kind;
            return true;
        }
    return false;
}

texture_image sample_texture(const texture& t, double gpp, latitude_kind rows, double f)
{
    texture_image img;
    img.width = static_cast<int>(360.0 / gpp + 0.5);
    img.height = static_cast<int>(180.0 / gpp + 0.5);
    img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
    in_bands(img.height, thread_count(0, img.height), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            const double lat = (img.height / 2 - i) * gpp;
            const double g = rows == latitude_kind::graphic ? lat : graphic_from_centric(lat, f);
            const double c = rows == latitude_kind::centric ? lat : centric_from_graphic(lat, f);
            for (int j = 0; j < img.width; ++j) {
                double lon = (img.width - j) * gpp;
                if (lon >= 360.0) lon -= 360.0;
                texture_rgb(t, lon, g, c,
                            &img.rgb[(static_cast<std::size_t>(i) * img.width + j) * 3]);
            }
        }
    });
    return img;
}

}  // namespace spheroid
