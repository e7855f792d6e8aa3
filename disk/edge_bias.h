// How far inside the geometric limb the steepest point of a blurred, limb-darkened edge lies,
// from a model of the edge run through the same edge locator as the frame's profiles.
#pragma once

// Linear limb darkening (1 + beta mu) / (1 + beta) from the brightness ratio q between two
// depths below the limb (q = near / far, mu_near < mu_far), clamped to 0...3.
double limb_darkening_from_ratio(double q, double mu_near, double mu_far);

// mu = cos of the angle from the disk centre seen at `depth` px inside the limb of a disk of
// `radius` px.
double mu_at_depth(double depth, double radius);

struct limb_edge {
    double blur = 0;  // Gaussian sigma of the seeing, px
    double bias = 0;  // px to add to both radii
};

// The blur whose model edge has the measured median width of the fall (FWHM, px), and the
// bias of the steepest point for it: the limb darkening's share from the model profile, the
// curvature's share sigma^2 / 2r, sigma including what the pixels add.
limb_edge limb_edge_bias(double fall_fwhm, double beta, double radius);
