#include "frame_law_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "channel_sky.h"
#include "common_slope_fit.h"
#include "disk_samples.h"
#include "limb_blur.h"
#include "parallel_rows.h"

namespace
{

// The seeing's reach into the disk: its light is held clear of the limb
// and the terminator by this many sigmas of the blur (a step's blur falls
// below 0.2% there), and half a pixel more.
constexpr double margin_sigmas = 3;
constexpr double margin_pixels = 0.5;
// Without a lit limb on the frame to measure the blur on.
constexpr double unmeasured_margin = 4;
// k's bias from the blur per (sigma / r)^2: the slope over ln(mu0 mu) of
// (sigma^2 / 2) times the law's relative curvature on the unit disk, 2k - 1
// at the centre growing as 1 / mu^4 towards the limb, over the fits' range.
constexpr double seeing_curvature = 12;
// Bands of latitude: about this many pixels of the disk's polar radius each.
constexpr double band_pixels = 2;
// The blocks over which the uncertainty is gathered: a quarter of the disk's
// radius on a side, so that a disk of any size has some fifty of them.
constexpr double tiles_per_radius = 4;
// The random field's cells: a sixteenth of the radius on a side.
constexpr double cells_per_radius = 16;
constexpr long long min_samples = 500;
// mu0 mu must span at least this factor over the pixels that count.
constexpr double min_range = 3;

constexpr double max_k = 3;
const char* const channel_names[3] = {"red", "green", "blue"};

double quantile(std::vector<float> v, double q)
{
    if (v.empty()) return 0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1)));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

std::string number_text(double v, int decimals)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

double seeing_margin(bool measured, double sigma)
{
    return measured ? margin_sigmas * sigma + margin_pixels : unmeasured_margin;
}

double margin_cosine(double radius, double margin, double floor)
{
    if (!(radius > 0)) return floor;
    return std::max(floor, std::sqrt(std::min(1.0, 2 * margin / radius)));
}

double seeing_bias(double sigma, double radius)
{
    if (!(radius > 0)) return 0;
    const double s = sigma / radius;
    return seeing_curvature * s * s;
}

bool banded_planet(const std::string& planet_key)
{
    return planet_key == "jupiter" || planet_key == "saturn";
}

frame_law_fit fit_frame_law(const frame& f, const frame_navigation& n, const frame_law_rules& r)
{
    frame_law_fit out;
    if (!n.sun_known) {
        out.status = law_fit_status::no_sun;
        out.reason = "the Sun's direction is not known";
        return out;
    }
    const limb_blur blur = measure_limb_blur(f, n);
    out.blur = blur.sigma;
    out.blur_measured = blur.measured;
    out.margin = seeing_margin(blur.measured, blur.sigma);
    // Without a lit limb to measure it on, the seeing taken as 2 px.
    const double blur_sigma = blur.measured ? blur.sigma : 2;
    const channel_sky sky = estimate_channel_sky(f);
    const double radius = std::max(n.ra, n.rp);
    sample_rules rules;
    rules.floor = r.floor;
    rules.margin = out.margin;
    rules.threads = r.threads;
    rules.max_samples = r.max_samples;
    const disk_samples s = collect_disk_samples(f, n, sky, rules);
    out.samples = static_cast<long long>(s.size());
    const long long needed = (min_samples + s.stride * s.stride - 1) / (s.stride * s.stride);
    if (out.samples < needed) {
        out.status = law_fit_status::too_few_pixels;
        out.reason = "only " + std::to_string(out.samples) +
                     " pixels of the lit disk lie clear of the limb and the terminator (" +
                     number_text(out.margin, 1) + " px for the seeing) with mu and mu0 at least " +
                     number_text(r.floor, 2) + ", " + std::to_string(min_samples) + " needed";
        return out;
    }
    out.mu0mu_low = std::exp(quantile(s.x, 0.02));
    out.mu0mu_high = std::exp(quantile(s.x, 0.98));
    if (!(out.mu0mu_high >= min_range * out.mu0mu_low)) {
        out.status = law_fit_status::too_little_range;
        out.reason = "mu0 mu spans only " + number_text(out.mu0mu_low, 2) + " to " +
                     number_text(out.mu0mu_high, 2) +
                     " over the lit disk clear of the limb and the terminator (" +
                     number_text(out.margin, 1) + " px for the seeing), a factor " +
                     number_text(min_range, 0) + " needed";
        return out;
    }

    // Bands of latitude from pole to pole, or the whole disk as one.
    const double band_deg = std::min(180.0, band_pixels / n.rp * 180 / 3.14159265358979323846);
    const int bands = r.banded ? static_cast<int>(std::ceil(180 / band_deg)) + 1 : 1;
    // The noise of one sample: the sky's, and the quantisation of the
    // frame's depth, full scale 1.
    const double step = f.depth == 16 ? 1.0 : 257.0;
    // The three channels' fits are independent: one a thread.
    slope_fit fits[3];
    parallel_rows(3, 1, std::min(3, std::max(1, r.threads)), [&](int first, int end) {
        for (int c = first; c < end; c++) {
            const double noise =
                (sky.noise[c] * sky.noise[c] + step * step / 12) / (65535.0 * 65535.0);
            slope_observations o;
            o.groups = bands;
            o.block = std::max(8.0, radius / tiles_per_radius);
            o.cell = std::max(2.0, radius / cells_per_radius);
            for (size_t i = 0; i < s.size(); i++) {
                const float v = s.value[c][i];
                if (!(v > 0)) continue;
                o.x.push_back(s.x[i]);
                o.y.push_back(static_cast<float>(v * std::exp(s.ln_mu[i])));
                o.noise.push_back(static_cast<float>(noise / (double(v) * v)));
                o.group.push_back(
                    r.banded ? std::min(bands - 1, static_cast<int>((s.lat[i] + 90) / band_deg))
                             : 0);
                o.u.push_back(s.px[i]);
                o.v.push_back(s.py[i]);
            }
            fits[c] = fit_common_slope(o);
        }
    });
    for (int c = 0; c < 3; c++) {
        const slope_fit& fit = fits[c];
        if (!fit.ok) {
            out.status = law_fit_status::no_fit;
            out.reason = "mu0 mu does not vary within the bands of latitude";
            return out;
        }
        if (!(fit.k > 0 && fit.k <= max_k)) {
            out.status = law_fit_status::outside_law;
            out.reason = std::string("the ") + channel_names[c] + " channel's k comes out " +
                         number_text(fit.k, 2) + ", outside 0...3 where Minnaert's law holds";
            return out;
        }
        channel_law& l = out.channel[c];
        l.k = fit.k;
        l.k_error = std::sqrt(std::pow(k_error_sigmas * fit.k_se, 2) +
                              std::pow(seeing_bias(blur_sigma, std::min(n.ra, n.rp)), 2) +
                              k_error_floor * k_error_floor);
        l.a = std::exp(fit.intercept);
        l.pixels = fit.used;
        l.k_se_blocks = fit.k_se_blocks;
        l.k_se_field = fit.k_se_field;
        l.k_se_modes = fit.k_se_modes;
    }
    out.status = law_fit_status::ok;
    return out;
}

photometric_law fitted_law(const frame_law_fit& fit, double floor)
{
    photometric_law law;
    law.kind = law_kind::minnaert;
    law.floor = floor;
    for (int c = 0; c < 3; c++) law.k[c] = fit.channel[c].k;
    return law;
}
