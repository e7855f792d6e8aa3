#include "spheroid_maps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "spheroid_parallel.h"

namespace spheroid
{
namespace
{

double wrap360(double lon)
{
    double l = std::fmod(lon, 360.0);
    if (l < 0.0) l += 360.0;
    if (l >= 360.0) l -= 360.0;
    return l;
}

double bilinear(const frame& f, double x, double y, int c)
{
    const double cx = std::clamp(x, 0.0, f.width - 1.0), cy = std::clamp(y, 0.0, f.height - 1.0);
    const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
    const int x1 = std::min(x0 + 1, f.width - 1), y1 = std::min(y0 + 1, f.height - 1);
    const double tx = cx - x0, ty = cy - y0;
    const double top = f.at(x0, y0, c) + (f.at(x1, y0, c) - f.at(x0, y0, c)) * tx;
    const double bottom = f.at(x0, y1, c) + (f.at(x1, y1, c) - f.at(x0, y1, c)) * tx;
    return top + (bottom - top) * ty;
}

}  // namespace

map_layout equatorial_layout(double gpp)
{
    map_layout m;
    m.kind = map_kind::equatorial;
    m.gpp = gpp;
    m.width = static_cast<int>(360.0 / gpp + 0.5);
    m.height = static_cast<int>(180.0 / gpp + 0.5);
    return m;
}

map_layout polar_layout(map_kind kind, double gpp, int size)
{
    return map_layout{kind, gpp, size, size};
}

void map_coordinates(const map_layout& m, int j, int i, double& lon, double& lat)
{
    if (m.kind == map_kind::equatorial) {
        lon = wrap360((m.width - j) * m.gpp);
        lat = (m.height / 2 - i) * m.gpp;
        return;
    }
    const int c = m.width / 2;
    const double col = j - c, row = i - c;
    const double colat = std::hypot(col, row) * m.gpp;
    const double az = (col == 0.0 && row == 0.0) ? 0.0 : std::atan2(row, col) / deg;
    if (m.kind == map_kind::north_polar) {
        lat = 90.0 - colat;
        lon = wrap360(az);
    } else {
        lat = -(90.0 - colat);
        lon = wrap360(360.0 - az);
    }
}

bool map_position(const map_layout& m, double lon, double lat, double& j, double& i)
{
    if (m.kind == map_kind::equatorial) {
        double col = m.width - wrap360(lon) / m.gpp;
        if (col >= m.width) col -= m.width;
        j = col;
        i = m.height / 2 - lat / m.gpp;
        return true;
    }
    const bool north = m.kind == map_kind::north_polar;
    if (north ? lat < -90.0 : lat > 90.0) return false;
    const double r = (90.0 - (north ? lat : -lat)) / m.gpp;
    const double az = (north ? lon : 360.0 - lon) * deg;
    const int c = m.width / 2;
    j = c + r * std::cos(az);
    i = c + r * std::sin(az);
    return true;
}

std::size_t map_truth::shown_count() const
{
    return static_cast<std::size_t>(std::count(shown.begin(), shown.end(), std::uint8_t{1}));
}

map_truth ideal_map(const scene& s, const map_layout& m, latitude_kind lat_kind, double mu_floor,
                    bool need_lit)
{
    map_truth t;
    t.layout = m;
    t.latitude = lat_kind;
    const std::size_t n = static_cast<std::size_t>(m.width) * m.height;
    t.rgb.assign(n * 3, 0.0);
    t.shown.assign(n, 0);
    t.lat_graphic.assign(n, 0.0);
    t.lat_centric.assign(n, 0.0);
    t.lon.assign(n, 0.0);
    t.x.assign(n, 0.0);
    t.y.assign(n, 0.0);
    t.mu.assign(n, 0.0);
    t.mu0.assign(n, 0.0);
    const geometry g = make_geometry(s.geo);
    const double f = flattening(s.geo);
    in_bands(m.height, thread_count(s.threads, m.height), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i)
            for (int j = 0; j < m.width; ++j) {
                const std::size_t k = static_cast<std::size_t>(i) * m.width + j;
                double lon = 0.0, lat = 0.0;
                map_coordinates(m, j, i, lon, lat);
                if (lat > 90.0 || lat < -90.0) continue;  // beyond the far pole of a polar map
                const double lg =
                    lat_kind == latitude_kind::graphic ? lat : graphic_from_centric(lat, f);
                const double lc =
                    lat_kind == latitude_kind::centric ? lat : centric_from_graphic(lat, f);
                t.lon[k] = lon;
                t.lat_graphic[k] = lg;
                t.lat_centric[k] = lc;
                texture_rgb(s.tex, lon, lg, lc, &t.rgb[k * 3]);
                const point_on_frame p = locate(g, lon, lg);
                t.x[k] = p.x;
                t.y[k] = p.y;
                t.mu[k] = p.mu;
                t.mu0[k] = p.mu0;
                const bool lit_enough = !need_lit || (p.lit && !p.ring_shadowed);
                t.shown[k] = p.visible && p.in_frame && p.mu > mu_floor && lit_enough ? 1 : 0;
            }
    });
    return t;
}

void drop_near(map_truth& t, const frame& f, std::uint8_t bits, int radius)
{
    const std::vector<std::uint8_t> near = near_touches(f, bits, radius);
    for (std::size_t k = 0; k < t.shown.size(); ++k) {
        if (!t.shown[k]) continue;
        const double x = std::floor(t.x[k] + 0.5), y = std::floor(t.y[k] + 0.5);
        if (x < 0 || y < 0 || x >= f.width || y >= f.height) continue;
        if (near[static_cast<std::size_t>(y) * f.width + static_cast<std::size_t>(x)])
            t.shown[k] = 0;
    }
}

texture_image texture_on_map(const texture& tex, const map_layout& m, latitude_kind lat_kind,
                             double f, int threads)
{
    texture_image img;
    img.width = m.width;
    img.height = m.height;
    img.rgb.assign(static_cast<std::size_t>(m.width) * m.height * 3, 0.0);
    in_bands(m.height, thread_count(threads, m.height), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i)
            for (int j = 0; j < m.width; ++j) {
                double lon = 0.0, lat = 0.0;
                map_coordinates(m, j, i, lon, lat);
                if (lat > 90.0 || lat < -90.0) continue;
                const double lg =
                    lat_kind == latitude_kind::graphic ? lat : graphic_from_centric(lat, f);
                const double lc =
                    lat_kind == latitude_kind::centric ? lat : centric_from_graphic(lat, f);
                texture_rgb(tex, lon, lg, lc,
                            &img.rgb[(static_cast<std::size_t>(i) * m.width + j) * 3]);
            }
    });
    return img;
}

std::vector<double> sample_at_truth(const frame& f, const scene& s, const map_truth& t,
                                    bool divide_law)
{
    std::vector<double> out(t.shown.size() * 3, 0.0);
    for (std::size_t k = 0; k < t.shown.size(); ++k) {
        if (!t.shown[k]) continue;
        for (int c = 0; c < 3; ++c) {
            double v = bilinear(f, t.x[k], t.y[k], c);
            if (divide_law) {
                const double l = s.phot.albedo * law_factor(s.phot, c, t.mu[k], t.mu0[k]);
                v = l > 0.0 ? v / l : 0.0;
            }
            out[k * 3 + c] = v;
        }
    }
    return out;
}

double psnr(const std::vector<double>& a, const std::vector<double>& b,
            const std::vector<std::uint8_t>& mask)
{
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t k = 0; k < mask.size(); ++k) {
        if (!mask[k]) continue;
        for (int c = 0; c < 3; ++c) {
            const double d = a[k * 3 + c] - b[k * 3 + c];
            sum += d * d;
        }
        n += 3;
    }
    if (n == 0) return std::numeric_limits<double>::quiet_NaN();
    if (sum == 0.0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(1.0 / (sum / n));
}

}  // namespace spheroid
