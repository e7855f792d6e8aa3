#include "render_disk.h"

#include <cmath>
#include <new>
#include <utility>

#include "parallel_rows.h"

namespace
{

constexpr double deg_per_rad = 57.29577951308232;

// Emission cosines below this are taken as this one in the bounds on how
// fast the surface changes across a pixel: the limb's last pixels.
constexpr double min_mu = 1e-3;

// A limb pixel's surface point lies this far inside the outline (a share of
// the radius), where the ray still meets the body despite rounding.
constexpr double inside_limb = 1e-7;

// The part of the unit pixel around the origin where n . p <= s, for a unit
// normal n = (a, b) in any direction: the distribution of a X + b Y with X,
// Y uniform on -1/2...1/2, piecewise quadratic.
double pixel_share_below(double s, double a, double b)
{
    a = std::fabs(a);
    b = std::fabs(b);
    if (a < b) std::swap(a, b);
    const double outer = (a + b) / 2, inner = (a - b) / 2;
    if (s <= -outer) return 0;
    if (s >= outer) return 1;
    if (b < 1e-9) return s / a + 0.5;
    auto ramp2 = [](double t) { return t > 0 ? t * t : 0.0; };
    return (ramp2(s + outer) - ramp2(s + inner) - ramp2(s - inner) + ramp2(s - outer)) /
           (2 * a * b);
}

// The pixel offset (dx, dy) on the disk's own axes: u along the equator to
// the right, v to the north.
void disk_axes(const frame_navigation& n, double dx, double dy, double& u, double& v)
{
    u = dx * n.cos_pa - dy * n.sin_pa;
    v = -dx * n.sin_pa - dy * n.cos_pa;
}

// The surface point a pixel shows: at its centre, or for a limb pixel whose
// centre lies outside, just inside the outline towards the disk centre.
bool surface_of_pixel(const frame_navigation& n, double x, double y, surface_point& s)
{
    if (frame_to_planet(n, x, y, s)) return true;
    double u, v;
    disk_axes(n, x - n.xc, y - n.yc, u, v);
    const double rho = std::sqrt(u * u / (n.ra * n.ra) + v * v / (n.rp * n.rp));
    if (!(rho > 0)) return false;
    const double k = (1 - inside_limb) / rho;
    return frame_to_planet(n, n.xc + (x - n.xc) * k, n.yc + (y - n.yc) * k, s);
}

// The difference a - b of two longitudes, degrees, in -180...180.
double longitude_difference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// The coverage of the pixel by a line 1 px wide at signed distance `offset`
// (pixels, along the unit normal (a, b)) from its centre.
double line_share(double offset, double a, double b)
{
    return pixel_share_below(-offset + 0.5, a, b) - pixel_share_below(-offset - 0.5, a, b);
}

// The gradients of latitude and longitude over the picture at (x, y),
// degrees a pixel, by central differences where the body is there (else
// one-sided from the centre).
void surface_gradients(const frame_navigation& n, double x, double y, const surface_point& s,
                       double lat_grad[2], double lon_grad[2])
{
    constexpr double h = 0.25;
    for (int axis = 0; axis < 2; axis++) {
        surface_point lo, hi;
        const double dx = axis == 0 ? h : 0, dy = axis == 0 ? 0 : h;
        const bool has_lo = frame_to_planet(n, x - dx, y - dy, lo);
        const bool has_hi = frame_to_planet(n, x + dx, y + dy, hi);
        const surface_point& a = has_lo ? lo : s;
        const surface_point& b = has_hi ? hi : s;
        const double span = (has_lo ? h : 0) + (has_hi ? h : 0);
        if (span == 0) {
            lat_grad[axis] = lon_grad[axis] = 0;
            continue;
        }
        lat_grad[axis] = (b.lat - a.lat) / span;
        lon_grad[axis] = longitude_difference(b.lon, a.lon) / span;
    }
}

// The coverage of the pixel by the nearest grid line of one coordinate:
// `value` and the line it is nearest, `grad` its gradient (degrees a pixel).
double grid_line_share(double value, double line, const double grad[2])
{
    const double g = std::hypot(grad[0], grad[1]);
    if (!(g > 0)) return 0;
    return line_share((value - line) / g, grad[0] / g, grad[1] / g);
}

// The grid's coverage of the pixel, 0...1 (1 - the share both kinds of line leave).
double grid_share(const disk_render& r, double x, double y, const surface_point& s)
{
    const frame_navigation& n = r.nav;
    const double step = r.grid_step;
    // Degrees a pixel that latitude and longitude can change by at most,
    // and how far (pixels) a line can lie and still touch the pixel.
    const double per_px = deg_per_rad / (n.ra * n.q * n.q * std::fmax(s.mu, min_mu));
    const double axis_distance = std::hypot(s.p[0], s.p[1]);
    constexpr double reach = 1.25;

    double lat_line = step * std::round(s.lat / step);
    const bool near_lat =
        std::fabs(lat_line) < 90 - 1e-9 && std::fabs(s.lat - lat_line) < reach * per_px;
    double lon_line = step * std::round(s.lon / step);
    const double lon_off = longitude_difference(s.lon, lon_line);
    const bool near_lon = std::fabs(lon_off) < reach * per_px / std::fmax(axis_distance, min_mu);
    if (!near_lat && !near_lon) return 0;

    double lat_grad[2], lon_grad[2];
    surface_gradients(n, x, y, s, lat_grad, lon_grad);
    const double lat_cover = near_lat ? grid_line_share(s.lat, lat_line, lat_grad) : 0;
    lon_line = s.lon - lon_off;
    const double lon_cover = near_lon ? grid_line_share(s.lon, lon_line, lon_grad) : 0;
    return 1 - (1 - lat_cover) * (1 - lon_cover);
}

uint16_t quantise(double v, double max)
{
    const double q = std::round(v);
    return static_cast<uint16_t>(q < 0 ? 0 : q > max ? max : q);
}

void render_pixel(const disk_render& r, const surface_source& source, int px, int py,
                  uint16_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    const frame_navigation& n = r.nav;
    const double x = px, y = py;
    const double cover = limb_coverage(n, x, y);
    if (!(cover > 0)) return;
    surface_point s;
    const bool centre_inside = frame_to_planet(n, x, y, s);
    if (!centre_inside && !surface_of_pixel(n, x, y, s)) return;

    // The surface over the pixel's area: the mean of k x k points on it.
    const int k = r.samples_across > 1 ? r.samples_across : 1;
    const bool night = r.night_black && n.sun_known;
    int on_body = 0, with_data = 0;
    double rgb[3] = {0, 0, 0};
    auto add = [&](const surface_point& p) {
        on_body++;
        double c[3];
        if (!source(p, c)) return;
        with_data++;
        if (night && !(p.mu0 > 0)) return;
        double gain[3] = {1, 1, 1};
        if (r.shading) r.shading(p, gain);
        for (int ch = 0; ch < 3; ch++) rgb[ch] += c[ch] * gain[ch];
    };
    for (int j = 0; j < k; j++) {
        for (int i = 0; i < k; i++) {
            const double dx = (i + 0.5) / k - 0.5, dy = (j + 0.5) / k - 0.5;
            if (dx == 0 && dy == 0 && centre_inside) {
                add(s);
                continue;
            }
            surface_point p;
            if (frame_to_planet(n, x + dx, y + dy, p)) add(p);
        }
    }
    // A limb pixel none of whose points meets the body: its point inside.
    if (on_body == 0) add(s);
    const double surface_share = static_cast<double>(with_data) / on_body;
    if (with_data > 0)
        for (double& v : rgb) v /= with_data;
    // The grid over the surface: `over` compositing of straight colours.
    const double grid = r.grid_step > 0 ? r.grid_opacity * grid_share(r, x, y, s) : 0;
    const double surface = surface_share * (1 - grid);
    const double alpha = grid + surface;
    if (!(alpha > 0)) return;

    const double max = r.depth == 16 ? 65535 : 255;
    const double scale = max / 65535;
    for (int c = 0; c < 3; c++)
        out[c] = quantise((grid * r.grid_rgb[c] + surface * rgb[c]) / alpha * scale, max);
    out[3] = quantise(cover * alpha * max, max);
    if (out[3] == 0) out[0] = out[1] = out[2] = 0;
}

}  // namespace

double classic_limb_darkening(double beta, double mu)
{
    return (1 + beta * mu) / (1 + beta);
}

double limb_coverage(const frame_navigation& n, double x, double y)
{
    double u, v;
    disk_axes(n, x - n.xc, y - n.yc, u, v);
    const double ra2 = n.ra * n.ra, rp2 = n.rp * n.rp;
    const double rho = std::sqrt(u * u / ra2 + v * v / rp2);
    // Distance to the outline from the gradient of rho: exact on the axes,
    // close to it where the outline is nearly straight across a pixel.
    const double gu = u / ra2, gv = v / rp2;
    const double g = std::hypot(gu, gv);
    if (!(g > 0)) return rho < 1 ? 1 : 0;
    const double distance = (rho - 1) * rho / g;  // positive outside
    if (distance <= -1) return 1;
    if (distance >= 1) return 0;
    // The outward normal on the picture's axes.
    const double nx = gu * n.cos_pa - gv * n.sin_pa, ny = -gu * n.sin_pa - gv * n.cos_pa;
    return pixel_share_below(-distance, nx / g, ny / g);
}

void render_disk(const disk_render& r, const surface_source& source, std::vector<uint16_t>& rgba)
{
    const size_t w = static_cast<size_t>(r.width), h = static_cast<size_t>(r.height);
    if (r.width <= 0 || r.height <= 0) {
        rgba.clear();
        return;
    }
    if (w > SIZE_MAX / 4 / h) throw std::bad_alloc();
    rgba.resize(w * h * 4);
    parallel_rows(r.height, default_band_rows, r.threads, [&](int first, int end) {
        for (int y = first; y < end; y++) {
            uint16_t* row = rgba.data() + static_cast<size_t>(y) * w * 4;
            for (int x = 0; x < r.width; x++) render_pixel(r, source, x, y, row + 4 * x);
        }
    });
}
