// The planet's outline as an ellipse, and least-squares fits of it to limb points with outlier
// rejection and a consensus search that finds the limb among other edges.
#pragma once

#include <vector>

struct point2 {
    double x = 0, y = 0;
};

// Centre (x right, y down), equatorial and polar semi-axes, and pa: the north pole's direction
// in radians counterclockwise from up. The east axis points along (cos pa, -sin pa).
struct ellipse {
    double x = 0, y = 0, ra = 0, rp = 0, pa = 0;
};

// Which parameters a fit may change; the others keep the start's values.
enum class outline_model {
    circle,       // x, y, r
    fixed_shape,  // x, y, ra; pa and rp/ra fixed
    fixed_ratio,  // x, y, ra, pa; rp/ra fixed
    fixed_pa,     // x, y, ra, rp
    free,         // x, y, ra, rp, pa
};

// Distance from the ellipse's centre to its outline in the direction of (dx, dy).
double outline_distance(const ellipse& e, double dx, double dy);

// Signed distance of a point from the outline along the line from the centre (outside > 0).
double radial_residual(const ellipse& e, const point2& p);

struct outline_fit {
    ellipse e;
    bool ok = false;
    std::vector<char> inlier;  // per point
    int used = 0;
    double rms = 0;           // of the inliers, px
    double ratio_sigma = 0;   // standard error of rp / ra
    double pa_sigma = 0;      // standard error of pa, radians
    double centre_sigma = 0;  // standard error of the centre (the larger axis of its ellipse), px
};

// Least squares from `start`, then repeated 3-sigma clipping (median absolute deviation) of all
// points against the current outline until the set stops changing. Only points within `reach`
// of the start take part in the first round.
outline_fit fit_outline(const std::vector<point2>& pts, const ellipse& start, outline_model model,
                        double reach);

// The circle that most points lie on within `tolerance`: a deterministic random search over
// circles through three points, refined by least squares on its points. False when no circle
// has at least `min_points` points.
bool consensus_circle(const std::vector<point2>& pts, double tolerance, int min_points,
                      ellipse& out);
