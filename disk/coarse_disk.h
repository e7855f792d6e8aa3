// A first look at the planet: the planet/sky threshold and a rough circle from the outline of the
// largest bright region, found on a thinned grid of pixels.
#pragma once

#include "frame.h"
#include "limb_ellipse.h"
#include "sky_estimate.h"

struct coarse_disk {
    ellipse circle;         // rough centre and radius
    double disk_level = 0;  // typical brightness of the planet above the sky, 0...65535
    double threshold = 0;   // above the sky, 0...65535
    int grid_step = 1;      // spacing of the thinned grid, px
    bool touches_border = false;
};

enum class coarse_status { ok, no_disk, no_outline };

// ithr < 0: the threshold comes from the frame (Otsu's split of the sky-subtracted brightness,
// then halfway between sky and the planet's median); otherwise a pixel is planet when its channel
// mean exceeds ithr (0...65535) as in the classic programs.
coarse_status find_coarse_disk(const frame& f, const sky_model& sky, double ithr, coarse_disk& out);
