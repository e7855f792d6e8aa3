#include "limb_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "edge_locator.h"
#include "frame_luminance.h"
#include "parallel_rows.h"

namespace
{

constexpr int limb_rays = 720;
// A limb point counts when the surface just inside it is lit at least this
// much as it is seen (at zero phase mu0 = mu): near the terminator the edge
// is the terminator's too.
constexpr double lit_limb_ratio = 0.5;
// Half width at half maximum of a Gaussian, in sigmas: sqrt(2 ln 2).
constexpr double hwhm_sigmas = 1.1774100225154747;

// The outline point at parametric angle t and its outward unit normal, on the
// frame.
void outline_point(const frame_navigation& n, double t, double& x, double& y, double& nx,
                   double& ny)
{
    const double u = n.ra * std::cos(t), v = n.rp * std::sin(t);
    double nu = std::cos(t) / n.ra, nv = std::sin(t) / n.rp;
    const double len = std::hypot(nu, nv);
    nu /= len;
    nv /= len;
    x = n.xc + u * n.cos_pa - v * n.sin_pa;
    y = n.yc - u * n.sin_pa - v * n.cos_pa;
    nx = nu * n.cos_pa - nv * n.sin_pa;
    ny = -nu * n.sin_pa - nv * n.cos_pa;
}

template <class Frame>
limb_blur limb_blur_of(const Frame& f, const frame_navigation& n, int threads)
{
    limb_blur out;
    const double r = std::min(n.ra, n.rp);
    if (!(r > 4) || f.width < 4 || f.height < 4) return out;
    // The profile runs `reach` px either side of the outline.
    const double reach = std::clamp(0.25 * r, 4.0, 30.0);
    const int samples = 2 * static_cast<int>(reach / profile_step) + 1;
    const size_t n_samples = static_cast<size_t>(samples);
    // Each ray's profile on threads, then their sum in the rays' order: the
    // same mean on any number of threads.
    std::vector<double> profile(static_cast<size_t>(limb_rays) * n_samples);
    std::vector<char> taken(static_cast<size_t>(limb_rays), 0);
    const double two_pi = 2 * 3.14159265358979323846;
    parallel_rows(limb_rays, 8, threads, [&](int first, int end) {
        for (int ray = first; ray < end; ray++) {
            const double t = two_pi * ray / limb_rays;
            double x, y, nx, ny;
            outline_point(n, t, x, y, nx, ny);
            surface_point s;
            const double depth = std::min(3.0, 0.05 * r);
            if (!frame_to_planet(n, x - depth * nx, y - depth * ny, s)) continue;
            if (!(s.mu0 > lit_limb_ratio * s.mu) || s.ring_in_front || s.ring_shadow) continue;
            const double x0 = x - reach * nx, y0 = y - reach * ny;
            const double x1 = x + reach * nx, y1 = y + reach * ny;
            const auto inside = [&](double px, double py) {
                return px >= 0 && py >= 0 && px <= f.width - 1 && py <= f.height - 1;
            };
            if (!inside(x0, y0) || !inside(x1, y1)) continue;
            double* p = profile.data() + static_cast<size_t>(ray) * n_samples;
            for (int k = 0; k < samples; k++) {
                const double d = -reach + k * profile_step;
                p[k] = luminance_between(f, x + d * nx, y + d * ny);
            }
            taken[static_cast<size_t>(ray)] = 1;
        }
    });
    std::vector<double> mean(n_samples, 0.0);
    for (int ray = 0; ray < limb_rays; ray++) {
        if (!taken[static_cast<size_t>(ray)]) continue;
        const double* p = profile.data() + static_cast<size_t>(ray) * n_samples;
        for (size_t k = 0; k < n_samples; k++) mean[k] += p[k];
        out.profiles++;
    }
    if (out.profiles < limb_rays / 20) return out;
    const std::vector<double> fall = falling_slope(mean);
    // The steepest fall within the middle half of the profile (the outline
    // is known to a fraction of a pixel).
    int top = samples / 2;
    for (int k = samples / 4; k < 3 * samples / 4; k++)
        if (fall[k] > fall[top]) top = k;
    if (!(fall[top] > 0)) return out;
    const double half = 0.5 * fall[top];
    int b = top;
    while (b < samples - 1 && fall[b] > half) b++;
    if (fall[b] > half) return out;
    const double outer = (b - (half - fall[b]) / (fall[b - 1] - fall[b]) - top) * profile_step;
    // The derivative's smoothing adds its own variance.
    const double s = outer / hwhm_sigmas;
    out.sigma = std::sqrt(std::max(0.0, s * s - fall_smoothing * fall_smoothing));
    out.measured = true;
    return out;
}

}  // namespace

limb_blur measure_limb_blur(const frame& f, const frame_navigation& n, int threads)
{
    return limb_blur_of(f, n, threads);
}

limb_blur measure_limb_blur(const rgb_image& store, const frame_navigation& n, int threads)
{
    return limb_blur_of(store, n, threads);
}
