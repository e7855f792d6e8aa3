// The command line of velmora_derotate: long options read by the option
// table, OUTFILE and the frames.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_options.h"
#include "long_options.h"
#include "photometric_law.h"
#include "weights.h"

enum class output_format { png, tiff, fits, ppm };

struct derotate_options {
    std::string outfile;
    output_format format = output_format::png;
    std::vector<std::string> frames;  // FRAME or FRAME@UTC, as given

    // How every frame shows the planet: --planet, --system, --north, --flip,
    // --ithr, --latitude (the frames' own times and disks are their own).
    frame_options frame;

    // The instant and the reference frame.
    std::string to;                // empty: the middle of the frames' times
    std::optional<int> reference;  // 1-based; empty: the frame nearest the instant
    double max_span = 120;         // minutes between a frame and the instant
    bool rgb = false;

    // Combination.
    weight_rules rules;  // power, max_emission, feathering, threads
    bool balance = false;
    // The brightness law carried from each frame's geometry to the output's:
    // --beta's classic law, or --photometry's Minnaert law (fitted to each
    // frame, or with the exponents given).
    double beta = 0;
    photometry_request photometry{law_kind::none, false, {1, 1, 1}};

    int depth = 16;  // of a PNG or TIFF
    bool depth_given = false;
    bool json = false;
    bool skip_bad = false;
};

// What the command line gives in another form than the options hold it.
struct derotate_option_words {
    std::string depth, photometry;
};

std::vector<cli_option> derotate_option_table(derotate_options& opt, derotate_option_words& words);

enum class derotate_parse { run, usage, help, refused };

// Reads argv into opt. On refused `message` holds the one line (ending in
// "\n") naming the option or argument; usage and help call for the usage
// text.
derotate_parse parse_derotate_options(int argc, char** argv, derotate_options& opt,
                                      std::string& message);

std::string derotate_usage_text(const char* argv0);
