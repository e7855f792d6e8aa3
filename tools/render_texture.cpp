// The synthetic planet's face: a Jupiter-like pattern of belts and zones,
// three ovals and patterned polar caps, all smooth functions of the
// planet-fixed unit vector so that resampling a map of it stays accurate.
#include <cmath>

#include "render.h"

namespace render
{
namespace
{

// (1 - t^2)^3 inside |t| < 1, 0 outside: a bump with two continuous derivatives.
double bump(double t)
{
    const double u = 1.0 - t * t;
    return u > 0.0 ? u * u * u : 0.0;
}

// 0 below t = 0, 1 above t = 1, with two continuous derivatives between.
double smootherstep(double t)
{
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

// A belt (darker) or zone (lighter) centred at z = sin(latitude).
struct band {
    double z, half_width;
    double rgb[3];
};

// North and south differ on purpose: swapped hemispheres show on a map.
constexpr band bands[] = {
    {0.0, 0.07, {8.0, 10.0, 15.0}},          // equatorial zone
    {0.2079, 0.09, {-55.0, -70.0, -75.0}},   // north equatorial belt, +12
    {-0.2250, 0.08, {-35.0, -55.0, -45.0}},  // south equatorial belt, -13
    {0.4540, 0.05, {-35.0, -30.0, -20.0}},   // north temperate belt, +27
    {-0.5000, 0.06, {-25.0, -35.0, -40.0}},  // south temperate belt, -30
    {0.6428, 0.05, {-20.0, -25.0, -10.0}},   // north-north temperate belt, +40
    {-0.6691, 0.05, {-30.0, -20.0, -15.0}},  // south-south temperate belt, -42
};

constexpr double base_rgb[3] = {200.0, 190.0, 160.0};

// An oval: half sizes along the parallel (a) and the meridian (b), as chords
// on the unit sphere.
struct oval_shape {
    double lat_deg, lon_deg, a, b;
    double rgb[3];
};

constexpr oval_shape ovals[] = {
    {red_oval_lat, red_oval_lon, 0.24, 0.13, {15.0, -50.0, -60.0}},
    {white_oval_lat, white_oval_lon, 0.12, 0.08, {12.0, 22.0, 40.0}},
    {dark_spot_lat, dark_spot_lon, 0.10, 0.06, {-45.0, -40.0, -20.0}},
};
constexpr int oval_count = sizeof(ovals) / sizeof(ovals[0]);

// An oval's centre and its local east-west and north directions.
struct oval_frame {
    double centre[3], along[3], north[3];
};

struct oval_frames {
    oval_frame f[oval_count];
};

oval_frames make_oval_frames()
{
    oval_frames t{};
    for (int i = 0; i < oval_count; ++i) {
        const double lat = ovals[i].lat_deg * deg;
        const double lon = ovals[i].lon_deg * deg;
        oval_frame& f = t.f[i];
        f.centre[0] = std::cos(lat) * std::cos(lon);
        f.centre[1] = std::cos(lat) * std::sin(lon);
        f.centre[2] = std::sin(lat);
        f.along[0] = -std::sin(lon);
        f.along[1] = std::cos(lon);
        f.along[2] = 0.0;
        f.north[0] = -std::sin(lat) * std::cos(lon);
        f.north[1] = -std::sin(lat) * std::sin(lon);
        f.north[2] = std::cos(lat);
    }
    return t;
}

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Weight of an oval at p: 1 at its centre, 0 from its edge on (and on the far
// side of the planet, through the radial term).
double oval_weight(const double p[3], const oval_shape& o, const oval_frame& f)
{
    const double d[3] = {p[0] - f.centre[0], p[1] - f.centre[1], p[2] - f.centre[2]};
    const double r2 = dot(d, d);
    if (r2 >= o.a * o.a) return 0.0;  // a is the longer half size
    const double u = dot(d, f.along) / o.a;
    const double w = dot(d, f.north) / o.b;
    const double h = dot(d, f.centre) / o.b;
    const double q = u * u + w * w + h * h;
    return q < 1.0 ? (1.0 - q) * (1.0 - q) * (1.0 - q) : 0.0;
}

void belts_and_ovals(const double p[3], double out[3])
{
    static const oval_frames frames = make_oval_frames();  // constant after first use
    for (int c = 0; c < 3; ++c) out[c] = base_rgb[c];
    for (const band& b : bands) {
        const double w = bump((p[2] - b.z) / b.half_width);
        if (w > 0.0)
            for (int c = 0; c < 3; ++c) out[c] += w * b.rgb[c];
    }
    // Longitude structure everywhere outside the caps: cos^3(lat) sin(3 lon),
    // cos(lat) sin(lon) and cos^3(lat) cos(3 lon).
    const double x = p[0], y = p[1];
    out[0] += 10.0 * (3.0 * x * x * y - y * y * y);
    out[1] += 8.0 * y;
    out[2] += 8.0 * (x * x * x - 3.0 * x * y * y);
    for (int i = 0; i < oval_count; ++i) {
        const double w = oval_weight(p, ovals[i], frames.f[i]);
        if (w > 0.0)
            for (int c = 0; c < 3; ++c) out[c] += w * ovals[i].rgb[c];
    }
}

void north_cap(const double p[3], double out[3])
{
    const double a = std::sin(7.0 * p[0] + 2.0) * std::cos(5.0 * p[1]);
    const double b = std::cos(6.0 * p[1] - 1.0 + 3.0 * p[0]);
    out[0] = 150.0 + 30.0 * a;
    out[1] = 150.0 + 25.0 * a + 8.0 * b;
    out[2] = 165.0 + 20.0 * b;
}

void south_cap(const double p[3], double out[3])
{
    const double a = std::sin(9.0 * p[0] + 1.0) * std::cos(8.0 * p[1] - 0.5);
    const double b = std::sin(6.0 * (p[0] + p[1]) + 0.3);
    out[0] = 140.0 + 25.0 * b;
    out[1] = 160.0 + 30.0 * a;
    out[2] = 150.0 + 30.0 * a - 10.0 * b;
}

constexpr double cap_start = 0.8192;  // sin(55 deg): the caps begin to show
constexpr double cap_full = 0.9063;   // sin(65 deg): cap only

}  // namespace

void texture_rgb_planet(const double planet[3], double out[3])
{
    belts_and_ovals(planet, out);
    const double z = planet[2];
    const double w = smootherstep((std::fabs(z) - cap_start) / (cap_full - cap_start));
    if (w > 0.0) {
        double cap[3];
        if (z > 0.0)
            north_cap(planet, cap);
        else
            south_cap(planet, cap);
        for (int c = 0; c < 3; ++c) out[c] = (1.0 - w) * out[c] + w * cap[c];
    }
}

void texture_rgb(double lat_deg, double west_lon_deg, double out[3])
{
    const double lat = lat_deg * deg;
    const double lon = west_lon_deg * deg;
    const double p[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                         std::sin(lat)};
    texture_rgb_planet(p, out);
}

}  // namespace render
