#include "disk_samples.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "parallel_rows.h"

namespace
{

// Samples within half an 8-bit step of full scale are taken as clipped.
constexpr int saturated = 65535 - 128;
// As the navigation's latitudes: radians per degree.
constexpr double deg = std::numbers::pi / 180;
// The lit area is counted on a grid of at most about this many pixels.
constexpr double area_grid_pixels = 65536;
// What the bound on the cosines below keeps in hand for the rounding of the
// navigation's own arithmetic.
constexpr double bound_slack = 1e-6;

struct box {
    int x0 = 0, y0 = 0, width = 0, height = 0;
};

// The frame's pixels around the disk, the margin and a pixel more.
box disk_box(const frame& f, const frame_navigation& n, double margin)
{
    const double hx = std::hypot(n.ra * n.cos_pa, n.rp * n.sin_pa) + margin + 2;
    const double hy = std::hypot(n.ra * n.sin_pa, n.rp * n.cos_pa) + margin + 2;
    const int x0 = std::max(0, static_cast<int>(std::floor(n.xc - hx)));
    const int y0 = std::max(0, static_cast<int>(std::floor(n.yc - hy)));
    const int x1 = std::min(f.width - 1, static_cast<int>(std::ceil(n.xc + hx)));
    const int y1 = std::min(f.height - 1, static_cast<int>(std::ceil(n.yc + hy)));
    box b;
    if (x1 < x0 || y1 < y0) return b;
    b.x0 = x0;
    b.y0 = y0;
    b.width = x1 - x0 + 1;
    b.height = y1 - y0 + 1;
    return b;
}

// Whether frame pixel (x, y) shows the lit globe in the open: on the body,
// the Sun above its horizon, no ring in front or casting its shadow.
bool open_and_lit(const frame_navigation& n, double x, double y)
{
    double p[3], normal[3];
    if (!frame_to_body(n, x, y, p, normal)) return false;
    const double mu = normal[0] * n.ez[0] + normal[1] * n.ez[1] + normal[2] * n.ez[2];
    const double mu0 =
        n.sun_known ? normal[0] * n.sun[0] + normal[1] * n.sun[1] + normal[2] * n.sun[2] : 1;
    if (!(mu > 0) || !(mu0 > 0)) return false;
    return n.body.ring_outer > 0 ? !rings_hide(n, p) : true;
}

// Whether every point within `reach` (unit-sphere lengths) of a point seen
// at cosines mu and mu0 lies on the lit globe, without looking. The
// spheroid is the unit sphere squeezed along its axis by q: on the sphere
// its cosines are at least q times the spheroid's, and a frame distance
// grows by at most 1 / q. On the unit sphere seen from afar, both cosines
// change by at most 1 / w over a unit of distance on the frame (w the
// emission cosine), so that w^2 falls by at most 2 a unit and mu0 by at
// most w - sqrt(w^2 - 2 d) over a distance d.
bool lit_all_around(double mu, double mu0, bool sun_known, double q, double reach)
{
    const double w = q * mu, left = w * w - 2 * reach;
    if (!(left > bound_slack)) return false;
    return !sun_known || q * mu0 - (w - std::sqrt(left)) > bound_slack;
}

// The pixels of some rows of the box, each looked at once when first asked
// about: open and lit, or not (the frame beyond the box is not).
struct open_rows {
    const frame_navigation& n;
    const box& b;
    int first = 0, rows = 0;     // box rows first ... first + rows - 1
    std::vector<uint8_t> state;  // 0 not looked at, 1 dark, 2 open

    bool dark(int i, int j)
    {
        if (i < 0 || i >= b.height || j < 0 || j >= b.width) return true;
        if (state.empty()) state.assign(static_cast<size_t>(rows) * b.width, 0);
        uint8_t& s = state[static_cast<size_t>(i - first) * b.width + j];
        if (s == 0) s = open_and_lit(n, b.x0 + static_cast<double>(j), b.y0 + i) ? 2 : 1;
        return s == 1;
    }
};

// The lit area of the box, counted on a grid coarse enough that a large
// disk costs little, each grid point standing for its cell.
long long lit_area(const frame_navigation& n, const box& b, int threads)
{
    const double pixels = static_cast<double>(b.width) * b.height;
    const int step = std::max(1, static_cast<int>(std::sqrt(pixels / area_grid_pixels)));
    const int rows = (b.height + step - 1) / step;
    std::atomic<long long> lit{0};
    parallel_rows(rows, default_band_rows, threads, [&](int first, int end) {
        long long count = 0;
        for (int r = first; r < end; r++)
            for (int j = 0; j < b.width; j += step)
                count += open_and_lit(n, b.x0 + static_cast<double>(j), b.y0 + r * step);
        lit += count;
    });
    return lit * step * step;
}

}  // namespace

disk_samples collect_disk_samples(const frame& f, const frame_navigation& n, const channel_sky& sky,
                                  const sample_rules& rules)
{
    disk_samples out;
    const box b = disk_box(f, n, rules.margin);
    if (b.width < 1 || b.height < 1) return out;
    out.lit_pixels = lit_area(n, b, rules.threads);
    out.stride = std::max(1, static_cast<int>(std::ceil(std::sqrt(
                                 static_cast<double>(out.lit_pixels) /
                                 static_cast<double>(std::max<long long>(1, rules.max_samples))))));

    const int reach = static_cast<int>(std::floor(rules.margin));
    const double m2 = rules.margin * rules.margin;
    // The margin in lengths of the unit sphere the navigation stands on.
    const double sphere_margin = rules.margin / std::min(n.ra, n.y_scale) / n.q;
    const bool rings = n.body.ring_outer > 0;
    // The rows of the stride's grid in bands; each band's samples in its own
    // list, joined in order, so that any number of threads gives the same.
    const int rows = (b.height + out.stride - 1) / out.stride;
    const int band_rows = 8;
    std::vector<disk_samples> bands(static_cast<size_t>(band_count(rows, band_rows)));
    parallel_rows(rows, band_rows, rules.threads, [&](int first, int end) {
        disk_samples& s = bands[static_cast<size_t>(first / band_rows)];
        // The box rows the band's samples look at around them.
        open_rows around{
            n, b, first * out.stride - reach, (end - 1 - first) * out.stride + 2 * reach + 1, {}};
        // Whether the pixel lies farther than the margin from every pixel
        // that is not lit open disk, the frame beyond the box counting as such.
        auto clear = [&](int i, int j) {
            for (int dy = -reach; dy <= reach; dy++) {
                const double dd = static_cast<double>(dy) * dy;
                for (int dx = -reach; dx <= reach; dx++)
                    if (static_cast<double>(dx) * dx + dd <= m2 && around.dark(i + dy, j + dx))
                        return false;
            }
            return true;
        };
        for (int r = first; r < end; r++) {
            const int i = r * out.stride;
            for (int j = 0; j < b.width; j += out.stride) {
                const int x = b.x0 + j, y = b.y0 + i;
                double p[3], normal[3];
                if (!frame_to_body(n, x, y, p, normal)) continue;
                const double mu = normal[0] * n.ez[0] + normal[1] * n.ez[1] + normal[2] * n.ez[2];
                const double mu0 =
                    n.sun_known ? normal[0] * n.sun[0] + normal[1] * n.sun[1] + normal[2] * n.sun[2]
                                : 1;
                if (!(mu >= rules.floor && mu0 >= rules.floor)) continue;
                const bool inside =
                    j >= reach && j + reach < b.width && i >= reach && i + reach < b.height;
                if (!(inside && !rings &&
                      lit_all_around(mu, mu0, n.sun_known, n.q, sphere_margin)) &&
                    !clear(i, j))
                    continue;
                const uint16_t* v = f.rgb.data() + (static_cast<size_t>(y) * f.width + x) * 3;
                s.x.push_back(static_cast<float>(std::log(mu0 * mu)));
                s.ln_mu.push_back(static_cast<float>(std::log(mu)));
                // Planetographic: the normal's elevation over the equator.
                s.lat.push_back(static_cast<float>(
                    std::atan2(normal[2],
                               std::sqrt(normal[0] * normal[0] + normal[1] * normal[1])) /
                    deg));
                s.px.push_back(static_cast<float>(x));
                s.py.push_back(static_cast<float>(y));
                for (int c = 0; c < 3; c++) {
                    const double above = (v[c] - channel_sky_at(sky, c, x, y)) / 65535.0;
                    s.value[c].push_back(
                        v[c] >= saturated || !(above > 0) ? NAN : static_cast<float>(above));
                }
            }
        }
    });
    for (const disk_samples& s : bands) {
        out.x.insert(out.x.end(), s.x.begin(), s.x.end());
        out.ln_mu.insert(out.ln_mu.end(), s.ln_mu.begin(), s.ln_mu.end());
        out.lat.insert(out.lat.end(), s.lat.begin(), s.lat.end());
        out.px.insert(out.px.end(), s.px.begin(), s.px.end());
        out.py.insert(out.py.end(), s.py.begin(), s.py.end());
        for (int c = 0; c < 3; c++)
            out.value[c].insert(out.value[c].end(), s.value[c].begin(), s.value[c].end());
    }
    return out;
}
