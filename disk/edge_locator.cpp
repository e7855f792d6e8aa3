// Smoothed derivative of a profile and the position and width of its steepest fall.
#include "edge_locator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "linear_solve.h"

namespace
{

constexpr double step = profile_step;
constexpr int half_kernel = fall_margin;

// Weights that turn a ramp falling by 1 per px into 1.
std::array<double, 2 * half_kernel + 1> make_kernel()
{
    std::array<double, 2 * half_kernel + 1> w{};
    const double s = fall_smoothing / step;
    double norm = 0;
    for (int j = -half_kernel; j <= half_kernel; ++j) {
        const double g = -j * std::exp(-0.5 * j * j / (s * s));
        w[j + half_kernel] = g;
        norm += g * j * step;
    }
    for (double& v : w) v /= -norm;
    return w;
}

}  // namespace

std::vector<double> falling_slope(const std::vector<double>& v)
{
    static const std::array<double, 2 * half_kernel + 1> w = make_kernel();  // constant
    const int n = static_cast<int>(v.size());
    std::vector<double> fall(v.size(), 0.0);
    for (int k = half_kernel; k < n - half_kernel; ++k) {
        double s = 0;
        for (int j = -half_kernel; j <= half_kernel; ++j) s += w[j + half_kernel] * v[k + j];
        fall[k] = s;
    }
    return fall;
}

// Full width at half maximum of the fall around its peak k, px; NAN when it runs off the profile.
double fall_width(const std::vector<double>& fall, int k)
{
    const double half = 0.5 * fall[k];
    int a = k, b = k;
    while (a > 0 && fall[a] > half) --a;
    while (b < static_cast<int>(fall.size()) - 1 && fall[b] > half) ++b;
    if (fall[a] > half || fall[b] > half) return NAN;
    const double left = a + (half - fall[a]) / (fall[a + 1] - fall[a]);
    const double right = b - (half - fall[b]) / (fall[b - 1] - fall[b]);
    return (right - left) * step;
}

// The top of the fall around the local maximum k: its highest sample within the half-maximum
// region, then a least-squares parabola through the samples within half a width of that.
double peak_position(const std::vector<double>& fall, int k, double width)
{
    const int n = static_cast<int>(fall.size());
    const double half = 0.5 * fall[k];
    int top = k;
    for (int i = k; i > 0 && fall[i] > half; --i)
        if (fall[i] > fall[top]) top = i;
    for (int i = k; i < n - 1 && fall[i] > half; ++i)
        if (fall[i] > fall[top]) top = i;
    const int reach = std::max(1, static_cast<int>(0.5 * width / step));
    const int a = std::max(0, top - reach), b = std::min(n - 1, top + reach);
    // Parabola f = c0 + c1 u + c2 u^2 in u = i - top, by its normal equations.
    std::array<std::array<double, 3>, 3> m{};
    std::array<double, 3> t{};
    for (int i = a; i <= b; ++i) {
        const double u = i - top, f[3] = {1, u, u * u};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] += f[r] * f[c];
            t[r] += f[r] * fall[i];
        }
    }
    std::array<double, 3> coef{};
    if (!solve_linear(m, t, 3, coef)) return top * step;
    const double c1 = coef[1], c2 = coef[2];
    if (!(c2 < 0)) return top * step;
    const double u =
        std::clamp(-c1 / (2 * c2), static_cast<double>(a - top), static_cast<double>(b - top));
    return (top + u) * step;
}
