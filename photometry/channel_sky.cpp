#include "channel_sky.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame_luminance.h"

namespace
{

double median(std::vector<double>& v)
{
    if (v.empty()) return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

}  // namespace

channel_sky estimate_channel_sky(const frame& f)
{
    channel_sky s;
    s.plane = estimate_sky(f);
    const int w = f.width, h = f.height;
    if (w < 1 || h < 1) return s;
    const int strip = std::max(2, std::min(w, h) / 40);
    const int step = std::max(1, static_cast<int>(2LL * (w + h) * strip / 60000));
    std::vector<double> dev[3];
    auto take = [&](int x, int y) {
        const double plane = sky_at(s.plane, x, y);
        if (!(std::fabs(luminance_at(f, x, y) - plane) <= 3 * s.plane.noise)) return;
        const uint16_t* p = f.rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
        for (int c = 0; c < 3; c++) dev[c].push_back(p[c] - plane);
    };
    for (int y = 0; y < h; y++) {
        if (y < strip || y >= h - strip) {
            for (int x = 0; x < w; x += step) take(x, y);
        } else if (y % step == 0) {
            for (int x = 0; x < strip && x < w; x++) take(x, y);
            for (int x = std::max(strip, w - strip); x < w; x++) take(x, y);
        }
    }
    for (int c = 0; c < 3; c++) {
        s.offset[c] = median(dev[c]);
        std::vector<double> spread;
        spread.reserve(dev[c].size());
        for (double d : dev[c]) spread.push_back(std::fabs(d - s.offset[c]));
        s.noise[c] = 1.4826 * median(spread);
    }
    return s;
}
