#include "disk_samples.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "parallel_rows.h"

namespace
{

// Samples within half an 8-bit step of full scale are taken as clipped.
constexpr int saturated = 65535 - 128;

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

}  // namespace

disk_samples collect_disk_samples(const frame& f, const frame_navigation& n, const channel_sky& sky,
                                  const sample_rules& rules)
{
    disk_samples out;
    const box b = disk_box(f, n, rules.margin);
    if (b.width < 1 || b.height < 1) return out;
    const size_t w = static_cast<size_t>(b.width);
    // What is not lit open disk (the frame beyond the box counts as such):
    // along each row, the distance to the nearest such pixel, capped just
    // beyond the margin.
    const int reach = static_cast<int>(std::floor(rules.margin));
    const int cap = std::min(250, reach + 1);
    std::vector<uint8_t> along(w * b.height, 0);
    std::atomic<long long> lit{0};
    parallel_rows(b.height, default_band_rows, rules.threads, [&](int first, int end) {
        long long count = 0;
        std::vector<uint8_t> open(w);
        for (int i = first; i < end; i++) {
            for (size_t j = 0; j < w; j++) {
                open[j] = open_and_lit(n, b.x0 + static_cast<double>(j), b.y0 + i);
                count += open[j];
            }
            uint8_t* row = along.data() + static_cast<size_t>(i) * w;
            int d = 0;  // the box's edge is dark
            for (size_t j = 0; j < w; j++) {
                d = open[j] ? std::min(cap, d + 1) : 0;
                row[j] = static_cast<uint8_t>(d);
            }
            d = 0;
            for (size_t j = w; j-- > 0;) {
                d = open[j] ? std::min(cap, d + 1) : 0;
                row[j] = std::min(row[j], static_cast<uint8_t>(d));
            }
        }
        lit += count;
    });
    out.lit_pixels = lit;
    const double m2 = rules.margin * rules.margin;
    // Whether the pixel lies farther than the margin from every dark pixel:
    // the nearest in each row within reach, rows beyond the box dark.
    auto clear = [&](int i, size_t j) {
        for (int dy = -reach; dy <= reach; dy++) {
            const int r = i + dy;
            const double dd = static_cast<double>(dy) * dy;
            if (r < 0 || r >= b.height) {
                if (dd <= m2) return false;
                continue;
            }
            // The row's distance counts pixels to the dark one: h = 1 next to it.
            const double h = along[static_cast<size_t>(r) * w + j];
            if (h < cap && h * h + dd <= m2) return false;
        }
        return true;
    };

    const double area = static_cast<double>(out.lit_pixels);
    out.stride = std::max(
        1,
        static_cast<int>(std::ceil(std::sqrt(area / std::max<long long>(1, rules.max_samples)))));
    // The rows of the stride's grid in bands; each band's samples in its own
    // list, joined in order, so that any number of threads gives the same.
    const int rows = (b.height + out.stride - 1) / out.stride;
    const int band_rows = 8;
    std::vector<disk_samples> bands(static_cast<size_t>(band_count(rows, band_rows)));
    parallel_rows(rows, band_rows, rules.threads, [&](int first, int end) {
        disk_samples& s = bands[static_cast<size_t>(first / band_rows)];
        for (int r = first; r < end; r++) {
            const int i = r * out.stride;
            for (size_t j = 0; j < w; j += static_cast<size_t>(out.stride)) {
                if (!clear(i, j)) continue;
                const int x = b.x0 + static_cast<int>(j), y = b.y0 + i;
                surface_point p;
                if (!frame_to_planet(n, x, y, p)) continue;
                if (!(p.mu >= rules.floor && p.mu0 >= rules.floor)) continue;
                const uint16_t* v = f.rgb.data() + (static_cast<size_t>(y) * f.width + x) * 3;
                s.x.push_back(static_cast<float>(std::log(p.mu0 * p.mu)));
                s.ln_mu.push_back(static_cast<float>(std::log(p.mu)));
                s.lat.push_back(static_cast<float>(p.lat));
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
