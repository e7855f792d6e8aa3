// The pixels of a frame a photometric fit stands on: the lit disk, clear of
// the limb, the terminator, Saturn's rings and their shadow and the frame's
// border by a margin the seeing sets, and with the Sun and the observer both
// at least the floor's cosine above the local horizon. For each, the
// geometry the law needs and the brightness above the sky in each channel.
#pragma once

#include <cstdint>
#include <vector>

#include "channel_sky.h"
#include "frame.h"
#include "navigation.h"

// The pixels a fit takes at most; a larger disk is sampled on a coarser
// grid. The surface, not the count of pixels, limits k: on rendered disks
// of radius 500 to 1400 px (bench/photometry_sweep samples) fits on 50000
// pixels and on 200000 differ by at most 0.0015 in k, under a quarter of the
// smallest k_error there, and their k_error by 3 % at most.
constexpr long long law_fit_samples = 50000;

struct sample_rules {
    double floor = 0.2;  // mu and mu0 at least this
    double margin = 2;   // px kept clear of the limb, terminator, rings and border
    long long max_samples = law_fit_samples;
    int threads = 1;
};

struct disk_samples {
    std::vector<float> x;       // ln(mu0 mu)
    std::vector<float> ln_mu;   // ln(mu)
    std::vector<float> lat;     // planetographic latitude, degrees
    std::vector<float> px, py;  // the pixel on the frame
    // Brightness above the sky, full scale 1; NaN where the channel is
    // saturated or not above the sky.
    std::vector<float> value[3];
    int stride = 1;  // the grid the pixels were taken on
    // Lit, open disk before the margins and the floor: counted on a grid of
    // at most some 65000 points of the box around the disk.
    long long lit_pixels = 0;
    size_t size() const { return x.size(); }
};

disk_samples collect_disk_samples(const frame& f, const frame_navigation& n, const channel_sky& sky,
                                  const sample_rules& rules);
