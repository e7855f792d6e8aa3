// The limb's edge as a frame shows it: a brightness law inside the limb, lit from the Sun's
// side, blurred by a Gaussian. Fitted first to the mean profiles of the limb's sectors (the
// law, the blur and the phase they share), then to each ray alone to find the limb on it.
#pragma once

#include <vector>

// The lit disk's brightness, 1 at the centre of a full disk:
//   L = mu0^a mu^(e - a) (j + (1 - j) mu),
// mu and mu0 the cosines of the emission and incidence angles; 0 where the Sun does not shine.
// Minnaert's law mu0^k mu^(k-1) is a = k, e = 2k - 1, j = 1; the classic law
// (1 + beta mu) / (1 + beta) is a = e = 0, j = 1 / (1 + beta). At full phase mu0 = mu and a
// drops out.
struct limb_law {
    double e = 0, j = 1, a = 0;
};

// The Sun seen from one direction across the limb: the cosine of the angle between that
// direction and the bright limb's, and the phase angle (radians).
struct sun_side {
    double toward = 1;
    double phase = 0;
};

// mu at `depth` px inside the limb of a disk of `radius` px.
double mu_at_depth(double depth, double radius);

// The law at `depth` px inside the limb along a ray from the centre.
double limb_brightness(const limb_law& law, const sun_side& sun, double depth, double radius);

// The model's blurred profile on a fine lattice, x px outwards from the limb.
struct edge_template {
    double first = 0, cell = 1;  // lattice point i at x = first + i * cell
    double shift = 0;            // the curvature's: a curved edge blurs inwards by sigma^2 / 2r
    std::vector<double> v;
    double at(double x) const;  // interpolated; 0 beyond the outer end, v[0] beyond the inner
};

// The lattice's cell: an eighth of the blur, within 1/32...1/2 px.
double lattice_cell(double blur);

// `cell` 0: lattice_cell(blur).
edge_template blurred_law(const limb_law& law, const sun_side& sun, double blur, double radius,
                          double x_lo, double x_hi, double cell = 0);

// The mean brightness profile of the rays of one sector of the limb, relative to the outline
// through their steepest points: mean[i] lies first + i * profile_step px outwards from it.
struct sector_profile {
    double radius = 0;  // of the outline in this sector, px
    double sky = 0;     // the sky's level there, in the units of the profile
    double toward = 1;  // the cosine of the angle between the sector and the bright limb
    double first = 0;
    std::vector<double> mean;
    int rays = 0;
};

struct edge_model {
    bool ok = false;
    double blur = 0;  // sigma of the Gaussian the profiles show: seeing, pixels, interpolation, px
    limb_law law;
    double phase = 0;  // the phase angle the law's light follows, radians; 0 for a full disk
    // The part of the sky's level that the disk hides: 0 where the sky's light adds to the
    // planet's (light scattered in front of it, a camera's offset), 1 where the planet hides
    // it (a sky behind the planet, as rendered scenes have it).
    double covered = 0;
    double misfit = 0;                  // RMS residual of the profiles over their amplitude
    int sectors = 0;                    // the sectors the fit kept
    double limb = 0;                    // their limbs' mean, px outwards from the outline
    double cost = 0;                    // the sum of squares left, per ray
    std::vector<double> amplitude;      // each sector's (NAN: left out)
    std::vector<double> sector_limb;    // each sector's limb, px outwards from its outline (NAN)
    std::vector<double> sector_misfit;  // each sector's RMS residual over its amplitude (NAN)
};

// The law, blur (and phase, when `phase_start` >= 0: a disk in phase, each sector's `toward`
// set) that fit the sectors' profiles best, each sector with an amplitude, a limb and an offset
// of its own; sectors that the common law fits far worse than the rest (a marking or a moon's
// shadow across the limb) are left out. `blur_start` starts the search. The templates are built
// on `threads` threads (0: one a core); the model is the same for any count.
edge_model fit_edge_model(const std::vector<sector_profile>& sectors, double blur_start,
                          double phase_start, int threads = 0);

// The limb on one ray: the position (px along the profile's axis, searched within `search` of
// `guess`) at which the model, the law's template with an amplitude and an offset of the ray's
// own less `hidden` (the sky's light the disk hides) times the step's, fits the profile v best
// over `inner` px inside to `outer` px outside; v[k] lies at u0 + k * dx. NAN when too little
// of the profile is there. `misfit`, when given, receives the RMS residual over the amplitude.
double fit_ray_limb(const edge_template& law, const edge_template& step, double hidden,
                    const std::vector<double>& v, double u0, double dx, double guess, double inner,
                    double outer, double search, double* misfit = nullptr);

// Where the blurred edge of a step (a disk without limb darkening) has its steepest point, found
// as on the frame's profiles, px outwards from the limb of a disk of `radius` px.
double step_edge_offset(double blur, double radius);
