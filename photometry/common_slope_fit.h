// A robust fit of y = exp(a_g + k x): one slope shared by every group, an
// intercept of each group's own. Minnaert's law is such a curve, I mu = A
// (mu0 mu)^k; the groups are the bands of latitude of a banded planet (or the
// whole disk as one), or the places of a map that several frames saw.
//
// The fit is a generalized linear model with a log link and a variance that
// grows with the square of the mean: its equations weigh y / exp(eta) - 1,
// the relative residual, not ln y - eta. A pixel that averages unresolved
// markings (near the limb, foreshortened, more of them) then has their mean
// brightness, as the law has; the mean of logarithms would be darker there
// than at the centre and lower k. Iteratively reweighted: Huber's weights
// for the first rounds, Tukey's biweight after, the residuals scaled by the
// spread the surface itself leaves beside each observation's noise.
//
// The slope's uncertainty must hold when the residuals are not independent:
// they are the surface's markings, which hang together over their size, and
// what the slope has absorbed of them is gone from the residuals. Three
// estimates of that share of the variance, each blind to some markings the
// others see, are summed:
// - the cluster-robust (sandwich) variance over square blocks of the plane:
//   what hangs together within a block counts as one draw;
// - the residuals as a stationary random field: their covariance measured
//   against distance on cells of the plane (isotropic), and the slope's
//   variance as the double sum of its weights' products times it; this sees
//   markings larger than a block;
// - the residuals' projections on patterns of the slope's own scale that the
//   line does not fit (its weights turned about the middle, and the curves
//   x^2 and x^3): each one draw of what a surface puts into such a pattern.
#pragma once

#include <cstddef>
#include <vector>

struct slope_observations {
    std::vector<float> x, y;   // y > 0
    std::vector<float> noise;  // variance of y from the noise alone (may be empty: none)
    std::vector<int> group;    // 0 ... groups - 1
    std::vector<float> u, v;   // where the observation lies on a plane (frame or map pixels)
    int groups = 1;
    double block = 32;  // side of the sandwich's blocks on that plane
    double cell = 8;    // side of the random field's cells
    size_t size() const { return x.size(); }
};

struct slope_fit {
    bool ok = false;  // false: no spread of x within the groups, or no observations
    double k = 0;     // the common slope
    double k_se = 0;  // its standard error: the three below summed in quadrature
    double k_se_blocks = 0, k_se_field = 0, k_se_modes = 0;
    double intercept = 0;  // the groups' intercepts averaged over the observations that count
    double scatter = 0;    // the spread of y about the fit beyond the noise
    long long used = 0;    // observations with a weight
    int blocks_used = 0;
};

slope_fit fit_common_slope(const slope_observations& o);
