// The planet's disk on the frame: given on the command line, or fitted to
// the limb with what the geometry knows of it.
#pragma once

#include <optional>
#include <string>

#include "frame.h"
#include "map_options.h"
#include "observation.h"

struct map_disk {
    double x = 0, y = 0, ra = 0, rp = 0;  // on the frame as the sky looks (mirrored back)
    bool fitted = false;
    std::optional<double> rms;  // of the fit, pixels
};

// --disk, or the fit with the pa fixed and the planet's apparent flattening,
// at a phase on the lit side alone. An oblate disk is also fitted with its
// axis free, and a warning names both axes when they disagree. False with
// the one-line message when no disk is found.
bool find_disk(const map_options& opt, const frame& f, const observation& g, map_disk& disk,
               std::string& message);
