// The view of each picture: from --cm and --b0, or from the ephemeris at
// --time; the k-th frame of an animation turned by k steps, or seen at its
// own time.
#pragma once

#include <string>

#include "globe_options.h"
#include "observation.h"

// What the views are worked out from besides the options: the maps' planet
// and longitude system (empty: unknown).
struct view_basis {
    std::string planet, system;
};

// Checks that the view can be had (a planet for --time, or --cm and --b0;
// the planet and system agreeing with the maps') before anything is read
// in earnest. False with the one-line message.
bool check_views(const globe_options& opt, const view_basis& basis, std::string& message);

// The view of picture k (0 for a single picture). False with the one-line
// message.
bool picture_view(const globe_options& opt, const view_basis& basis, int k, observation& out,
                  std::string& message);
