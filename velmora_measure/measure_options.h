// The command line of velmora_measure: the frame's geometry as velmora_map
// takes it, and what to measure (points of a frame, points of a map, the
// frame's coordinate planes).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_options.h"
#include "long_options.h"
#include "observation.h"
#include "spheroid.h"

struct measure_options {
    // The geometry, as velmora_map reads it.
    frame_options geometry;

    // What to measure.
    std::string frame;                // FRAME (not with --map)
    std::string map;                  // --map MAP
    std::string map_frame;            // --frame FRAME, with --map
    std::string list;                 // --list FILE
    std::string backplanes;           // --backplanes OUT.fits
    std::vector<std::string> points;  // X,Y arguments, in order

    bool json = false;
    int threads = 0;  // 0: one a core
};

// What the command line gives in another form than measure_options holds it.
// The options, their values going to opt.
std::vector<cli_option> measure_option_table(measure_options& opt);

enum class measure_parse { run, usage_error, help, bad_value };

// Reads argv into opt. On bad_value `message` holds the one line (ending in
// "\n") naming the option; usage_error and help call for the usage text.
measure_parse parse_measure_options(int argc, char** argv, measure_options& opt,
                                    std::string& message);

std::string measure_usage_text(const char* argv0);
