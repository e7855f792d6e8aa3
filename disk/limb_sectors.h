// The limb by its sectors: the mean profiles across it that the edge's model is fitted to, and
// the limb on each ray where that model fits the ray's own profile.
#pragma once

#include <vector>

#include "edge_model.h"
#include "limb_ellipse.h"
#include "limb_profiles.h"
#include "lit_side.h"
#include "sky_estimate.h"

// Where the ray from `o` along (ux, uy) meets the outline, px from o (o inside it).
double ray_to_outline(const ellipse& e, const point2& o, double ux, double uy);

// The mean profiles of the points marked in `use` (their rays from `origin`, their profiles
// kept), in `count` sectors by angle, each sample relative to the outline and reaching at most
// `inner` px inside it. Each sector knows its radius, its sky and its angle to the Sun.
std::vector<sector_profile> sector_profiles(const std::vector<limb_point>& pts,
                                            const std::vector<char>& use, const ellipse& outline,
                                            const point2& origin, const sky_model& sky,
                                            const sun_direction& sun, int count, double inner);

// The limb on each ray (those of `pts`, from `origin`) where the model fits its profile, within
// `search` px of the model's mean limb; a ray it doesn't fit gives none. The limb of a night
// side (a point marked `night`) is a step. The rays are shared among `threads` threads (0: one
// a core); the points are the same for any count.
std::vector<point2> limbs_on_rays(const std::vector<limb_point>& pts, const ellipse& outline,
                                  const point2& origin, const sky_model& sky,
                                  const sun_direction& sun, const edge_model& model, double search,
                                  int threads = 0);
