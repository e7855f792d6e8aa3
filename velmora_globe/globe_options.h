// The command line of velmora_globe: its option table, its reader and its
// usage text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "long_options.h"
#include "observation.h"
#include "photometric_law.h"

enum class picture_format { png, ppm };

struct globe_options {
    std::string outfile;
    picture_format format = picture_format::png;
    std::vector<std::string> maps;

    // The view.
    std::string planet, time, system;  // empty: not given
    std::optional<double> cm, b0, pa;  // degrees
    double north = 0;
    std::optional<sun_point> sun;
    std::optional<double> flattening;

    // The picture.
    std::optional<double> radius;  // pixels
    int width = 0, height = 0;     // 0: the default square
    std::optional<double> centre_x, centre_y;
    int depth = 0;  // 0: the maps' depth

    // Light and grid.
    double beta = 0;
    // Minnaert's law put back: none (the default), or k from the maps'
    // records (fit) or given.
    photometry_request photometry = {law_kind::none, false, {1, 1, 1}};
    double grid = 0;  // degrees; 0: none
    double grid_rgb[3] = {255, 255, 255};

    // Animation.
    int frames = 0;  // 0: one picture named OUTFILE
    std::optional<double> step;
    std::optional<double> interval;  // minutes

    bool json = false;
    int threads = 0;  // 0: one a core
};

// What the command line gives in another form than globe_options holds it.
struct globe_option_words {
    std::vector<double> sun, centre, grid_rgb;
    std::string size, depth, photometry;
};

// The options, their values going to opt and words.
std::vector<cli_option> globe_option_table(globe_options& opt, globe_option_words& words);

enum class globe_parse { run, help, usage, refused };

// Reads argv into opt; on `refused`, `message` holds the one line.
globe_parse parse_globe_options(int argc, char** argv, globe_options& opt, std::string& message);

std::string globe_usage_text();
