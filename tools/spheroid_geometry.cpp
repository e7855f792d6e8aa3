// The spheroid seen orthographically: a frame point is a ray along the direction of the Earth;
// its nearer crossing with x^2 + y^2 + z^2 / q^2 = 1 (units of a) is the surface point, its
// crossing with the plane z = 0 the ring point. Forward, a surface point of planetographic
// latitude b lies at (rho cos l, -rho sin l, q^2 sin b / n), rho = cos b / n,
// n = sqrt(cos^2 b + q^2 sin^2 b): its normal (x, y, z / q^2) points along latitude b.
#include "spheroid_geometry.h"

#include <cmath>

#include "spheroid_rings.h"

namespace spheroid
{
namespace
{

// Rings seen or lit this close to edge-on are not drawn: an infinitely thin layer.
constexpr double edge_on_sine = 1e-9;

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// a . D b with D = diag(1, 1, 1 / q^2): the spheroid's quadratic form.
double qdot(const geometry& g, const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] / g.q2;
}

void unit_from_angles(double lat_deg, double lon_deg, double out[3])
{
    const double b = lat_deg * deg, l = lon_deg * deg;
    out[0] = std::cos(b) * std::cos(l);
    out[1] = -std::cos(b) * std::sin(l);
    out[2] = std::sin(b);
}

double west_longitude(double x, double y)
{
    double lon = std::atan2(-y, x) / deg;
    if (lon < 0.0) lon += 360.0;
    if (lon >= 360.0) lon -= 360.0;
    return lon;
}

// The sky plane's coordinates (units of a, along right and up) of a sky pixel, and back.
void plane_from_sky(const geometry& g, double xs, double ys, double& u, double& w)
{
    const double dx = xs - g.v.x, dy = g.v.y - ys;
    u = (dx * g.cos_pa + dy * g.sin_pa) / g.v.ra;
    w = (-dx * g.sin_pa + dy * g.cos_pa) / g.v.ra;
}

void sky_from_plane(const geometry& g, double u, double w, double& xs, double& ys)
{
    xs = g.v.x + g.v.ra * (u * g.cos_pa - w * g.sin_pa);
    ys = g.v.y - g.v.ra * (u * g.sin_pa + w * g.cos_pa);
}

// Fills the surface quantities of a point p on the spheroid.
void describe_surface(const geometry& g, const double p[3], surface_point& s)
{
    for (int i = 0; i < 3; ++i) s.p[i] = p[i];
    const double rho = std::hypot(p[0], p[1]);
    double n[3] = {p[0], p[1], p[2] / g.q2};
    const double len = std::sqrt(dot(n, n));
    for (double& c : n) c /= len;
    s.lon_deg = west_longitude(p[0], p[1]);
    s.lat_graphic_deg = std::atan2(p[2], g.q2 * rho) / deg;
    s.lat_centric_deg = std::atan2(p[2], rho) / deg;
    s.mu = dot(n, g.toward);
    s.mu0 = dot(n, g.sun);
}

// The ring point the ray from p along d crosses (in front, t > 0), if any: its radius in
// units of a.
bool ring_crossing(const geometry& g, const double p[3], const double d[3], double& r)
{
    if (!g.v.rings || std::fabs(d[2]) < edge_on_sine) return false;
    const double t = -p[2] / d[2];
    if (!(t > 0.0)) return false;
    r = std::hypot(p[0] + t * d[0], p[1] + t * d[1]);
    return r >= g.ring_in && r <= g.ring_out;
}

// Whether the globe stands between the ring point p (z = 0, outside the globe) and the Sun.
bool globe_shadows(const geometry& g, const double p[3])
{
    const double a = qdot(g, g.sun, g.sun);
    const double b = qdot(g, p, g.sun);
    const double c = qdot(g, p, p) - 1.0;
    return b < 0.0 && b * b - a * c >= 0.0;
}

void lighting_of_globe(const geometry& g, point_truth& t)
{
    t.night = !(t.s.mu0 > 0.0);
    double r = 0.0;
    if (!t.night && ring_crossing(g, t.s.p, g.sun, r)) {
        t.in_ring_shadow = true;
        t.shadow_opacity = ring_opacity(r * g.v.body.a_km, g.sun[2]);
    }
}

}  // namespace

std::optional<radii> planet_radii(std::string_view name)
{
    if (name == "mercury") return radii{2440.53, 2438.26};
    if (name == "venus") return radii{6051.8, 6051.8};
    if (name == "mars") return radii{3396.19, 3376.20};
    if (name == "jupiter") return radii{71492.0, 66854.0};
    if (name == "saturn") return radii{60268.0, 54364.0};
    return std::nullopt;
}

std::string view_problem(const view& v)
{
    const double values[] = {v.x,      v.y,      v.ra,     v.body.a_km, v.body.c_km,
                             v.b0_deg, v.cm_deg, v.pa_deg, v.ds_deg,    v.sun_lon_deg};
    for (double d : values)
        if (!std::isfinite(d)) return "a geometry value is not a finite number";
    if (v.width < 1 || v.height < 1) return "the frame size must be positive";
    if (!(v.ra > 0.0)) return "the equatorial radius must be positive";
    if (!(v.body.a_km > 0.0 && v.body.c_km > 0.0 && v.body.c_km <= v.body.a_km))
        return "the radii must be positive, the polar one not above the equatorial one";
    if (!(std::fabs(v.b0_deg) < 90.0)) return "B0 must lie strictly within -90...90";
    if (!(std::fabs(v.ds_deg) <= 90.0)) return "the Sun's declination must lie within -90...90";
    return {};
}

geometry make_geometry(const view& v)
{
    geometry g;
    g.v = v;
    g.q = v.body.c_km / v.body.a_km;
    g.q2 = g.q * g.q;
    const double de = -v.b0_deg;
    unit_from_angles(de, v.cm_deg, g.toward);
    // Up: the pole's direction less its part along the line of sight.
    const double z_along = g.toward[2];
    const double norm = std::sqrt(1.0 - z_along * z_along);
    for (int i = 0; i < 3; ++i) g.up[i] = ((i == 2 ? 1.0 : 0.0) - z_along * g.toward[i]) / norm;
    // Right = up x toward: a right-handed sky frame with its third axis towards the viewer.
    g.right[0] = g.up[1] * g.toward[2] - g.up[2] * g.toward[1];
    g.right[1] = g.up[2] * g.toward[0] - g.up[0] * g.toward[2];
    g.right[2] = g.up[0] * g.toward[1] - g.up[1] * g.toward[0];
    if (v.sun_at_earth) {
        for (int i = 0; i < 3; ++i) g.sun[i] = g.toward[i];
    } else {
        unit_from_angles(v.ds_deg, v.sun_lon_deg, g.sun);
    }
    g.cos_pa = std::cos(v.pa_deg * deg);
    g.sin_pa = std::sin(v.pa_deg * deg);
    g.ring_in = ring_c_inner_km / v.body.a_km;
    g.ring_out = ring_a_outer_km / v.body.a_km;
    g.quad_a = qdot(g, g.toward, g.toward);
    return g;
}

double flattening(const view& v)
{
    return 1.0 - v.body.c_km / v.body.a_km;
}

double centric_from_graphic(double lat_graphic_deg, double f)
{
    const double q2 = (1.0 - f) * (1.0 - f);
    const double b = lat_graphic_deg * deg;
    return std::atan2(q2 * std::sin(b), std::cos(b)) / deg;
}

double graphic_from_centric(double lat_centric_deg, double f)
{
    const double q2 = (1.0 - f) * (1.0 - f);
    const double b = lat_centric_deg * deg;
    return std::atan2(std::sin(b), q2 * std::cos(b)) / deg;
}

double apparent_polar_radius(const view& v)
{
    const double q = v.body.c_km / v.body.a_km;
    const double de = -v.b0_deg * deg;
    const double cd = std::cos(de), sd = std::sin(de);
    return v.ra * std::sqrt(q * q * cd * cd + sd * sd);
}

void sky_from_file(const geometry& g, double xf, double yf, double& xs, double& ys)
{
    const double w1 = g.v.width - 1.0, h1 = g.v.height - 1.0;
    xs = xf;
    ys = yf;
    if (g.v.turn) {
        xs = w1 - xs;
        ys = h1 - ys;
    }
    if (g.v.mirror) xs = w1 - xs;
}

void file_from_sky(const geometry& g, double xs, double ys, double& xf, double& yf)
{
    // Both flips are their own inverses and commute.
    sky_from_file(g, xs, ys, xf, yf);
}

point_truth truth_at(const geometry& g, double x, double y)
{
    double xs = 0.0, ys = 0.0, u = 0.0, w = 0.0;
    sky_from_file(g, x, y, xs, ys);
    plane_from_sky(g, xs, ys, u, w);
    double o[3];
    for (int i = 0; i < 3; ++i) o[i] = u * g.right[i] + w * g.up[i];

    point_truth t;
    const double b = qdot(g, o, g.toward);
    const double c = qdot(g, o, o) - 1.0;
    const double disc = b * b - g.quad_a * c;
    double t_globe = 0.0;
    if (disc >= 0.0) {
        t_globe = (-b + std::sqrt(disc)) / g.quad_a;
        double p[3];
        for (int i = 0; i < 3; ++i) p[i] = o[i] + t_globe * g.toward[i];
        t.on_globe = true;
        describe_surface(g, p, t.s);
        lighting_of_globe(g, t);
    }

    if (g.v.rings && std::fabs(g.toward[2]) >= edge_on_sine) {
        const double t_ring = -o[2] / g.toward[2];
        double p[3];
        for (int i = 0; i < 3; ++i) p[i] = o[i] + t_ring * g.toward[i];
        const double r = std::hypot(p[0], p[1]);
        if (r >= g.ring_in && r <= g.ring_out && (!t.on_globe || t_ring > t_globe)) {
            t.on_ring = true;
            t.ring_km = r * g.v.body.a_km;
            t.ring_opacity = ring_opacity(t.ring_km, g.toward[2]);
            t.ring_in_globe_shadow = globe_shadows(g, p);
        }
    }

    if (t.on_ring)
        t.what = t.on_globe ? holds::ring_over_globe : holds::ring_over_sky;
    else if (t.on_globe)
        t.what = t.in_ring_shadow ? holds::globe_in_ring_shadow : holds::globe;
    return t;
}

point_on_frame locate(const geometry& g, double lon_deg, double lat_graphic_deg)
{
    const double b = lat_graphic_deg * deg, l = lon_deg * deg;
    const double cb = std::cos(b), sb = std::sin(b);
    const double n = std::sqrt(cb * cb + g.q2 * sb * sb);
    const double rho = cb / n;
    const double p[3] = {rho * std::cos(l), -rho * std::sin(l), g.q2 * sb / n};
    const double normal[3] = {cb * std::cos(l), -cb * std::sin(l), sb};

    point_on_frame f;
    f.mu = dot(normal, g.toward);
    f.mu0 = dot(normal, g.sun);
    f.near_side = f.mu > 0.0;
    double r = 0.0;
    f.ring_covered = f.near_side && ring_crossing(g, p, g.toward, r);
    f.ring_shadowed = f.mu0 > 0.0 && ring_crossing(g, p, g.sun, r);
    f.lit = f.mu0 > 0.0 && !f.ring_shadowed;
    f.visible = f.near_side && !f.ring_covered;
    double xs = 0.0, ys = 0.0;
    sky_from_plane(g, dot(p, g.right), dot(p, g.up), xs, ys);
    file_from_sky(g, xs, ys, f.x, f.y);
    f.in_frame = f.x >= -0.5 && f.x < g.v.width - 0.5 && f.y >= -0.5 && f.y < g.v.height - 0.5;
    return f;
}

point_on_frame locate_centric(const geometry& g, double lon_deg, double lat_centric_deg)
{
    return locate(g, lon_deg, graphic_from_centric(lat_centric_deg, 1.0 - g.q));
}

}  // namespace spheroid
