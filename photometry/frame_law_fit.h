// Minnaert's law fitted to one frame whose geometry is known: over the lit
// disk clear of the limb and the terminator (mu and mu0 at least the floor,
// and a margin the seeing sets), a robust fit of
//
//     ln(I mu) = ln A + k ln(mu0 mu)
//
// in each colour channel, I the brightness above the sky. The surface's own
// pattern is what makes this hard: on a banded planet the belts and the dark
// polar regions fall off towards the limb as limb darkening would, and one
// albedo for the whole disk takes them for it. So on Jupiter and Saturn each
// band of latitude has an albedo of its own (ln A per band) and k comes from
// how each band darkens along itself, from the central meridian to the limb.
// Elsewhere (Mars, Mercury, Venus) one albedo serves the disk, and what the
// surface's markings do to k shows in its uncertainty.
#pragma once

#include <string>

#include "disk_samples.h"
#include "frame.h"
#include "navigation.h"
#include "photometric_law.h"

// The uncertainty given is a bound, not one standard error: four of them,
// and at least the fit's accuracy on a uniform disk of known geometry. The
// standard error is itself estimated from the one surface in view; on 288
// rendered frames of Mars and Mercury (procedural albedo after their charts,
// bench/photometry_sweep marked) the errors reach 3.5 times it.
constexpr double k_error_sigmas = 4;
constexpr double k_error_floor = 0.005;

struct frame_law_rules {
    double floor = photometric_floor;
    bool banded = false;  // an albedo per band of latitude
    long long max_samples = law_fit_samples;
    int threads = 1;
};

enum class law_fit_status {
    ok,
    no_sun,            // the Sun's direction is not known
    too_few_pixels,    // too little of the lit disk clear of the limb and terminator
    too_little_range,  // mu0 mu varies too little over it
    no_fit,            // a channel's fit found no spread within its bands
    outside_law,       // a channel's k outside 0...3, where the law describes no planet
};

struct channel_law {
    double k = 1, k_error = 0;
    double a = 0;          // the brightness at mu = mu0 = 1, full scale 1 (banded: the bands' mean)
    long long pixels = 0;  // pixels that count in the fit
    double k_se_blocks = 0, k_se_field = 0, k_se_modes = 0;  // the standard error's parts
};

struct frame_law_fit {
    law_fit_status status = law_fit_status::no_fit;
    std::string reason;  // why not, as it follows "can't be fitted: "; empty when ok
    channel_law channel[3];
    double blur = 0;  // the limb's blur, px (sigma)
    bool blur_measured = false;
    double margin = 0;                     // px kept clear of limb, terminator, rings and border
    long long samples = 0;                 // pixels taken
    double mu0mu_low = 0, mu0mu_high = 0;  // the range of mu0 mu they span (2% to 98%)
};

// How far (px) the fit keeps clear of the limb and the terminator for the
// seeing's blur: three sigmas and half a pixel (a blurred step's spill is
// below 0.2% there), 4 px when the blur is not known.
double seeing_margin(bool measured, double sigma);

// The cosine the law's fit needs mu and mu0 to reach on a disk of `radius`
// px (its smaller radius) beside the floor, so that its pixels lie the
// margin inside the limb: mu^2 / 2 of the radius is the depth below the
// limb at which the cosine is mu.
double margin_cosine(double radius, double margin, double floor = photometric_floor);

// How far the seeing moves k: the blur adds (sigma^2 / 2) times the law's
// own curvature to every sample (relatively most towards the limb, where
// the law bends most), which tilts ln I against ln(mu0 mu) by about
// 12 (sigma / r)^2 over the range the fits take; r the disk's smaller
// radius, px. A bound the uncertainties include.
double seeing_bias(double sigma, double radius);

// Jupiter and Saturn: the planets whose albedo goes by bands of latitude.
bool banded_planet(const std::string& planet_key);

frame_law_fit fit_frame_law(const frame& f, const frame_navigation& n, const frame_law_rules& r);

// The fitted law (kind minnaert, k per channel).
photometric_law fitted_law(const frame_law_fit& fit, double floor = photometric_floor);
