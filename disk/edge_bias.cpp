// The model limb: a disk edge with linear limb darkening, blurred by a Gaussian, sampled as a
// profile and located by the same steepest-fall rule.
#include "edge_bias.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "edge_locator.h"

namespace
{

constexpr double pixel_variance = 0.25;  // px^2: the pixel's area (1/12) and interpolation (1/6)

// Brightness of the disk at `depth` px inside the limb (0 outside), 1 at the centre.
double disk_brightness(double depth, double beta, double radius)
{
    if (depth <= 0) return 0;
    return (1 + beta * mu_at_depth(depth, radius)) / (1 + beta);
}

struct model_edge {
    double shift = 0;  // of the steepest point, px, negative inside
    double width = 0;  // FWHM of the fall, px
};

model_edge run_model(double sigma, double beta, double radius)
{
    const double step = profile_step;
    const int n = 2 * static_cast<int>((6 * sigma + 8) / step) + 1;
    const double t0 = -(n / 2) * step;  // the profile at t0 + k step, outward from the limb
    // The brightness on a grid m times finer, convolved with the Gaussian as a table.
    const int m = static_cast<int>(std::ceil(step / std::min(0.02, sigma / 10)));
    const double du = step / m;
    const int reach = static_cast<int>(std::ceil(5 * sigma / du));
    std::vector<double> g(2 * reach + 1);
    double weight = 0;
    for (int j = -reach; j <= reach; ++j)
        weight += g[j + reach] = std::exp(-0.5 * (j * du) * (j * du) / (sigma * sigma));
    const int fine = (n - 1) * m + 2 * reach + 1;  // u = t0 - reach du + i du
    std::vector<double> d(fine);
    for (int i = 0; i < fine; ++i) d[i] = disk_brightness(-(t0 + (i - reach) * du), beta, radius);
    std::vector<double> v(n);
    for (int k = 0; k < n; ++k) {
        double sum = 0;
        const double* dk = d.data() + static_cast<std::ptrdiff_t>(k) * m;
        for (int j = 0; j <= 2 * reach; ++j) sum += g[j] * dk[j];
        v[k] = sum / weight;
    }
    const std::vector<double> fall = falling_slope(v);
    int top = n / 2;
    for (int k = 0; k < n; ++k)
        if (fall[k] > fall[top]) top = k;
    model_edge e;
    e.width = fall_width(fall, top);
    e.shift = t0 + peak_position(fall, top, e.width);
    return e;
}

}  // namespace

double mu_at_depth(double depth, double radius)
{
    if (depth >= radius) return 1;
    const double s = 1 - depth / radius;
    return std::sqrt(std::max(0.0, 1 - s * s));
}

double limb_darkening_from_ratio(double q, double mu_near, double mu_far)
{
    const double den = q * mu_far - mu_near;
    if (!(q < 1) || !(den > 0)) return 0;
    return std::clamp((1 - q) / den, 0.0, 3.0);
}

limb_edge limb_edge_bias(double fall_fwhm, double beta, double radius)
{
    limb_edge e;
    if (!(radius > 0) || !std::isfinite(fall_fwhm)) return e;
    auto total = [](double blur) { return std::sqrt(blur * blur + pixel_variance); };
    // The model's width grows with the blur: bisection on 0...15 px to 0.0002 px.
    if (run_model(total(0), beta, radius).width < fall_fwhm) {
        double lo = 0, hi = 15;
        for (int i = 0; i < 16; ++i) {
            const double mid = 0.5 * (lo + hi);
            (run_model(total(mid), beta, radius).width < fall_fwhm ? lo : hi) = mid;
        }
        e.blur = 0.5 * (lo + hi);
    }
    const double s = total(e.blur);
    e.bias = -run_model(s, beta, radius).shift + s * s / (2 * radius);
    return e;
}
