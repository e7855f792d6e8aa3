#include "disk_samples.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "distance_to_mask.h"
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

bool open_and_lit(const surface_point& s)
{
    return s.mu > 0 && s.mu0 > 0 && !s.ring_in_front && !s.ring_shadow;
}

}  // namespace

disk_samples collect_disk_samples(const frame& f, const frame_navigation& n, const channel_sky& sky,
                                  const sample_rules& rules)
{
    disk_samples out;
    const box b = disk_box(f, n, rules.margin);
    if (b.width < 1 || b.height < 1) return out;
    // What is not lit open disk, the frame beyond the box included; the
    // samples keep their distance from it.
    std::vector<uint8_t> dark(static_cast<size_t>(b.width) * b.height, 1);
    std::atomic<long long> lit{0};
    parallel_rows(b.height, default_band_rows, rules.threads, [&](int first, int end) {
        long long count = 0;
        for (int i = first; i < end; i++)
            for (int j = 0; j < b.width; j++) {
                surface_point s;
                if (frame_to_planet(n, b.x0 + j, b.y0 + i, s) && open_and_lit(s)) {
                    dark[static_cast<size_t>(i) * b.width + j] = 0;
                    count++;
                }
            }
        lit += count;
    });
    out.lit_pixels = lit;
    const std::vector<double> d2 = squared_distance_to_mask(dark, b.width, b.height, true);
    const double m2 = rules.margin * rules.margin;

    const double area = static_cast<double>(out.lit_pixels);
    out.stride = std::max(
        1,
        static_cast<int>(std::ceil(std::sqrt(area / std::max<long long>(1, rules.max_samples)))));
    for (int i = 0; i < b.height; i += out.stride) {
        for (int j = 0; j < b.width; j += out.stride) {
            const size_t k = static_cast<size_t>(i) * b.width + j;
            if (dark[k] || d2[k] <= m2) continue;
            const int x = b.x0 + j, y = b.y0 + i;
            surface_point s;
            if (!frame_to_planet(n, x, y, s)) continue;
            if (!(s.mu >= rules.floor && s.mu0 >= rules.floor)) continue;
            const uint16_t* p = f.rgb.data() + (static_cast<size_t>(y) * f.width + x) * 3;
            out.x.push_back(static_cast<float>(std::log(s.mu0 * s.mu)));
            out.ln_mu.push_back(static_cast<float>(std::log(s.mu)));
            out.lat.push_back(static_cast<float>(s.lat));
            out.px.push_back(static_cast<float>(x));
            out.py.push_back(static_cast<float>(y));
            for (int c = 0; c < 3; c++) {
                const double v = (p[c] - channel_sky_at(sky, c, x, y)) / 65535.0;
                out.value[c].push_back(p[c] >= saturated || !(v > 0) ? NAN : static_cast<float>(v));
            }
        }
    }
    return out;
}
