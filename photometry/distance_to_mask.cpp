#include "distance_to_mask.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double far_away = 1e20;

// One dimension: d[i] = min_j (f[j] + (i - j)^2), over n samples spaced 1.
// v holds the parabolas of the envelope, z the boundaries between them.
void lower_envelope(const double* f, int n, double* d, std::vector<int>& v, std::vector<double>& z)
{
    v.assign(static_cast<size_t>(n), 0);
    z.assign(static_cast<size_t>(n) + 1, 0);
    auto meet = [f](int p, int q) {
        return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * (q - p));
    };
    int k = 0;
    z[0] = -HUGE_VAL;
    z[1] = HUGE_VAL;
    for (int q = 1; q < n; q++) {
        double s = meet(v[k], q);
        while (s <= z[k]) {
            k--;
            s = meet(v[k], q);
        }
        k++;
        v[k] = q;
        z[k] = s;
        z[k + 1] = HUGE_VAL;
    }
    k = 0;
    for (int q = 0; q < n; q++) {
        while (z[k + 1] < q) k++;
        const double dq = q - v[k];
        d[q] = dq * dq + f[v[k]];
    }
}

}  // namespace

std::vector<double> squared_distance_to_mask(const std::vector<uint8_t>& mask, int width,
                                             int height, bool outside_set)
{
    // With the outside set, the grid is padded by one pixel of set mask.
    const int pad = outside_set ? 1 : 0;
    const int w = width + 2 * pad, h = height + 2 * pad;
    std::vector<double> g(static_cast<size_t>(w) * h, far_away);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const int ox = x - pad, oy = y - pad;
            const bool set = ox < 0 || oy < 0 || ox >= width || oy >= height ||
                             mask[static_cast<size_t>(oy) * width + ox] != 0;
            if (set) g[static_cast<size_t>(y) * w + x] = 0;
        }
    std::vector<int> v;
    std::vector<double> z, f(static_cast<size_t>(std::max(w, h))), d(f.size());
    for (int x = 0; x < w; x++) {
        for (int y = 0; y < h; y++) f[y] = g[static_cast<size_t>(y) * w + x];
        lower_envelope(f.data(), h, d.data(), v, z);
        for (int y = 0; y < h; y++) g[static_cast<size_t>(y) * w + x] = d[y];
    }
    for (int y = 0; y < h; y++) {
        double* row = g.data() + static_cast<size_t>(y) * w;
        std::copy(row, row + w, f.begin());
        lower_envelope(f.data(), w, row, v, z);
    }
    std::vector<double> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            out[static_cast<size_t>(y) * width + x] =
                std::min(far_away, g[static_cast<size_t>(y + pad) * w + x + pad]);
    return out;
}
