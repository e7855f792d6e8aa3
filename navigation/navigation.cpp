#include "navigation.h"

#include <cmath>
#include <numbers>

#include "map_layout.h"
#include "planet_constants.h"
#include "spheroid.h"

namespace
{

constexpr double deg = std::numbers::pi / 180;

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The unit vector at planetocentric latitude lat and west longitude lon.
void direction(double lat_deg, double west_lon_deg, double out[3])
{
    const double lat = lat_deg * deg, lon = -west_lon_deg * deg;
    out[0] = std::cos(lat) * std::cos(lon);
    out[1] = std::cos(lat) * std::sin(lon);
    out[2] = std::sin(lat);
}

// Whether the ray from p along d meets the rings at a positive distance.
bool ring_on_ray(const body_model& b, const double p[3], const double d[3])
{
    if (!(b.ring_outer > 0) || d[2] == 0) return false;
    const double t = -p[2] / d[2];
    if (!(t > 0)) return false;
    const double x = p[0] + t * d[0], y = p[1] + t * d[1];
    const double r = std::sqrt(x * x + y * y);
    return r >= b.ring_inner && r <= b.ring_outer;
}

// Fills in what follows from the body point p: latitudes, longitude, the
// normal's cosines, the rings.
void describe_point(const frame_navigation& n, const double p[3], surface_point& s)
{
    for (int k = 0; k < 3; k++) s.p[k] = p[k];
    const double h = std::sqrt(p[0] * p[0] + p[1] * p[1]);
    s.lon = longitude_0_360(-std::atan2(p[1], p[0]) / deg);
    s.lat_centric = std::atan2(p[2], h) / deg;
    // The normal of x^2 + y^2 + (z / q)^2 = 1 is (x, y, z / q^2).
    double normal[3] = {p[0], p[1], p[2] / (n.q * n.q)};
    const double len = std::sqrt(dot(normal, normal));
    for (double& v : normal) v /= len;
    s.lat = std::atan2(normal[2], std::sqrt(normal[0] * normal[0] + normal[1] * normal[1])) / deg;
    s.mu = dot(normal, n.ez);
    s.mu0 = n.sun_known ? dot(normal, n.sun) : 1;
    s.disk_x = dot(p, n.ex);
    s.disk_y = dot(p, n.ey) * n.y_scale / n.rp;
    s.ring_in_front = ring_on_ray(n.body, p, n.ez);
    s.ring_shadow = n.sun_known && s.mu0 > 0 && ring_on_ray(n.body, p, n.sun);
}

}  // namespace

body_model planet_body(const std::string& planet_key, const frame_disk& disk, double b0_deg)
{
    body_model b;
    if (const ephem::planet_constants* planet = ephem::find_planet(planet_key)) {
        b.flattening = planet_flattening(*planet);
        b.ring_inner = planet->ring_inner_km / planet->equatorial_radius_km;
        b.ring_outer = planet->ring_outer_km / planet->equatorial_radius_km;
        return b;
    }
    if (disk.ra > 0) b.flattening = flattening_from_ratio(disk.rp / disk.ra, b0_deg).value_or(0);
    return b;
}

frame_navigation make_navigation(const frame_disk& disk, const observation& o,
                                 const body_model& body)
{
    frame_navigation n;
    n.body = body;
    n.xc = disk.x;
    n.yc = disk.y;
    n.ra = disk.ra;
    n.rp = disk.rp;
    n.cos_pa = std::cos(o.pa * deg);
    n.sin_pa = std::sin(o.pa * deg);
    const bool spheroid = body.shape == body_shape::spheroid;
    n.q = spheroid ? 1 - body.flattening : 1;
    n.polar_ratio = spheroid ? apparent_polar_ratio(body.flattening, o.b0) : 1;
    // The spheroid's outline has the polar ratio it predicts; its pixels are
    // scaled along y so that it is the disk's outline. The stretched sphere
    // is the unit sphere stretched to both radii.
    n.y_scale = spheroid ? disk.rp / n.polar_ratio : disk.rp;
    direction(-o.b0, o.cm, n.ez);
    // The view's y is the north pole's direction on the sky.
    const double pole[3] = {0, 0, 1};
    const double along = dot(pole, n.ez);
    double len = 0;
    for (int k = 0; k < 3; k++) {
        n.ey[k] = pole[k] - along * n.ez[k];
        len += n.ey[k] * n.ey[k];
    }
    len = std::sqrt(len);
    if (len > 0) {
        for (double& v : n.ey) v /= len;
    } else {
        // Seen from a pole: the sky's y along the central meridian's side.
        double m[3];
        direction(0, o.cm, m);
        for (int k = 0; k < 3; k++) n.ey[k] = along > 0 ? -m[k] : m[k];
    }
    // x = y cross z: the right-handed view frame.
    n.ex[0] = n.ey[1] * n.ez[2] - n.ey[2] * n.ez[1];
    n.ex[1] = n.ey[2] * n.ez[0] - n.ey[0] * n.ez[2];
    n.ex[2] = n.ey[0] * n.ez[1] - n.ey[1] * n.ez[0];
    if (o.sun) {
        n.sun_known = true;
        direction(o.sun->lat, o.sun->lon, n.sun);
    }
    return n;
}

namespace
{

// The nearer crossing of the line of sight through frame pixel (x, y) with
// the body, into p. False when it misses.
bool sight_line_to_body(const frame_navigation& n, double x, double y, double p[3])
{
    const double dx = x - n.xc, dy = y - n.yc;
    const double u = dx * n.cos_pa - dy * n.sin_pa;
    const double v = -dx * n.sin_pa - dy * n.cos_pa;
    const double X = u / n.ra, Y = v / n.y_scale;
    for (int k = 0; k < 3; k++) p[k] = X * n.ex[k] + Y * n.ey[k];
    // The ray p + t ez against x^2 + y^2 + (z / q)^2 = 1; the nearer crossing
    // is the larger t (ez points to the observer).
    const double w = 1 / (n.q * n.q);
    const double a = n.ez[0] * n.ez[0] + n.ez[1] * n.ez[1] + w * n.ez[2] * n.ez[2];
    const double b = p[0] * n.ez[0] + p[1] * n.ez[1] + w * p[2] * n.ez[2];
    const double c = p[0] * p[0] + p[1] * p[1] + w * p[2] * p[2] - 1;
    const double disc = b * b - a * c;
    if (!(disc >= 0)) return false;
    const double t = (-b + std::sqrt(disc)) / a;
    for (int k = 0; k < 3; k++) p[k] += t * n.ez[k];
    return true;
}

}  // namespace

bool frame_to_planet(const frame_navigation& n, double x, double y, surface_point& out)
{
    double p[3];
    if (!sight_line_to_body(n, x, y, p)) return false;
    describe_point(n, p, out);
    return true;
}

bool frame_to_body(const frame_navigation& n, double x, double y, double p[3], double normal[3])
{
    if (!sight_line_to_body(n, x, y, p)) return false;
    // As describe_point: the normal of x^2 + y^2 + (z / q)^2 = 1.
    normal[0] = p[0];
    normal[1] = p[1];
    normal[2] = p[2] / (n.q * n.q);
    const double len = std::sqrt(dot(normal, normal));
    for (int k = 0; k < 3; k++) normal[k] /= len;
    return true;
}

void body_point(const frame_navigation& n, double lon, double lat, double p[3], double normal[3])
{
    // The point of the spheroid whose normal lies at planetographic latitude
    // lat: at its parametric latitude (the stretched sphere: lat itself).
    const double phi = lat * deg;
    const double beta = parametric_from_graphic(phi, 1 - n.q);
    const double l = -lon * deg;
    const double cl = std::cos(l), sl = std::sin(l);
    p[0] = std::cos(beta) * cl;
    p[1] = std::cos(beta) * sl;
    p[2] = n.q * std::sin(beta);
    normal[0] = std::cos(phi) * cl;
    normal[1] = std::cos(phi) * sl;
    normal[2] = std::sin(phi);
}

bool rings_hide(const frame_navigation& n, const double p[3])
{
    return ring_on_ray(n.body, p, n.ez) || (n.sun_known && ring_on_ray(n.body, p, n.sun));
}

bool planet_to_frame(const frame_navigation& n, double lon, double lat, double& x, double& y,
                     surface_point& out)
{
    double p[3], normal[3];
    body_point(n, lon, lat, p, normal);
    describe_point(n, p, out);
    frame_view v;
    view_body_point(n, p, normal, v);
    x = v.x;
    y = v.y;
    return out.mu > 0;
}

bool rings_near(const frame_navigation& n, const double p[3], double x, double y)
{
    if (rings_hide(n, p)) return true;
    // Eight directions at the margin and four half way: a ring's edge
    // running past the point at a slant is not missed.
    const double d = ring_margin_px, e = d * std::numbers::sqrt2 / 2, h = d / 2;
    const double around[12][2] = {{d, 0},  {-d, 0},  {0, d}, {0, -d}, {e, e}, {e, -e},
                                  {-e, e}, {-e, -e}, {h, 0}, {-h, 0}, {0, h}, {0, -h}};
    for (const auto& o : around) {
        if (ring_shows_at(n, x + o[0], y + o[1])) return true;
        surface_point s;
        if (frame_to_planet(n, x + o[0], y + o[1], s) && s.ring_shadow) return true;
    }
    return false;
}

bool ring_shows_at(const frame_navigation& n, double x, double y, double half_width)
{
    if (!(n.body.ring_outer > 0)) return false;
    const double dx = x - n.xc, dy = y - n.yc;
    const double X = (dx * n.cos_pa - dy * n.sin_pa) / n.ra;
    const double Y = (-dx * n.sin_pa - dy * n.cos_pa) / n.y_scale;
    // The line of sight through (X, Y) is X ex + Y ey + t ez; at t = 0 it
    // stands `height` above the ring plane.
    const double height = X * n.ex[2] + Y * n.ey[2];
    const double open = std::fabs(n.ez[2]);  // sine of the rings' opening
    const double line = half_width / n.ra;
    if (open * n.body.ring_outer < line) {
        // Nearly edge-on: a line across the globe.
        if (!(std::fabs(height) < line)) return false;
        const double px = X * n.ex[0] + Y * n.ey[0], py = X * n.ex[1] + Y * n.ey[1];
        return std::sqrt(px * px + py * py) <= n.body.ring_outer;
    }
    const double t = -height / n.ez[2];
    const double px = X * n.ex[0] + Y * n.ey[0] + t * n.ez[0];
    const double py = X * n.ex[1] + Y * n.ey[1] + t * n.ez[1];
    const double r = std::sqrt(px * px + py * py);
    if (r < n.body.ring_inner || r > n.body.ring_outer) return false;
    surface_point s;
    if (!frame_to_planet(n, x, y, s)) return true;  // against the sky
    return t > dot(s.p, n.ez);                      // in front of the globe
}

double phase_angle(const frame_navigation& n)
{
    if (!n.sun_known) return 0;
    return std::acos(std::fmax(-1.0, std::fmin(1.0, dot(n.sun, n.ez)))) / deg;
}

void sun_direction_on_frame(const frame_navigation& n, double& dx, double& dy)
{
    dx = dy = 0;
    if (!n.sun_known) return;
    const double u = dot(n.sun, n.ex), v = dot(n.sun, n.ey);
    const double len = std::sqrt(u * u + v * v);
    if (!(len > 1e-12)) return;
    dx = (u * n.cos_pa - v * n.sin_pa) / len;
    dy = (-u * n.sin_pa - v * n.cos_pa) / len;
}
