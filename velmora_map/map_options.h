// The command line of velmora_map: long options with strictly read values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_options.h"
#include "long_options.h"
#include "map_layout.h"
#include "observation.h"
#include "photometric_law.h"
#include "spheroid.h"

enum class map_format { png, ppm };

struct map_options {
    std::string imgfile, mapfile;
    map_format format = map_format::png;

    frame_options frame;                // the observation, the disk, the latitude
    bool no_orientation_check = false;  // map a frame that looks turned or mirrored

    map_layout projection = map_layout::equatorial;
    double min_lat = 45;
    std::optional<double> gpp;
    double delta = 80;
    double beta = 0;
    bool beta_given = false;        // --beta: the classic law
    photometry_request photometry;  // --photometry
    bool photometry_given = false;
    bool pole_mark = false;
    int depth = 0;  // 0: the input's depth

    bool json = false;
    bool skip_existing = false;
    int threads = 0;  // 0: one a core
};

// What the command line gives in another form than map_options holds it.
struct map_option_words {
    std::string projection, depth, photometry;
    std::optional<double> beta;
};

// The options, their values going to opt and words.
std::vector<cli_option> map_option_table(map_options& opt, map_option_words& words);

enum class parse_outcome { run, usage_error, help, bad_value };

// Reads argv into opt. On bad_value `message` holds the one line (ending in
// "\n") naming the option; usage_error and help call for the usage text.
parse_outcome parse_map_options(int argc, char** argv, map_options& opt, std::string& message);

std::string map_usage_text(const char* argv0);
