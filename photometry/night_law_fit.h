// Minnaert's law fitted to a night of maps at once. One frame cannot tell
// the law from the surface: a dark marking near the limb looks like limb
// darkening. But the same place of the surface, seen by several frames at
// different mu and mu0, has one albedo; the ratio of its brightness between
// two frames is the law's alone. So over the places (cells of the common
// map grid) that two maps or more hold,
//
//     I_m(c) mu_m(c) = a(c) g_m (mu0_m(c) mu_m(c))^k
//
// with an albedo a(c) for each place, a gain g_m for each map (transparency
// and exposure; their geometric mean 1) and one k, fitted per channel by the
// same robust log-linear fit as a single frame's (common_slope_fit.h), the
// places' albedos and the maps' gains eliminated from its equations. Its
// uncertainty: the cluster-robust standard error over blocks of places,
// four times, with how far k moves when the places twice as far inside each
// frame's limb alone are fitted, the largest of the frames' seeing_bias, and
// the floor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame_law_fit.h"
#include "map_angles.h"
#include "map_layout.h"
#include "photometric_law.h"
#include "read_map_image.h"

// The maps summarised on cells of the common grid, one entry for each cell a
// map holds whole.
struct night_cells {
    map_grid grid;
    double seeing_bias = 0;  // the largest of the maps' (seeing_bias of their frames)
    int cell = 2;            // pixels on a side
    int across = 0, down = 0;
    double floor = photometric_floor;
    struct entry {
        int cell = 0, map = 0;
        float x = 0;             // mean ln(mu0 mu) over the cell
        float y[3] = {0, 0, 0};  // mean I mu, I the map's brightness with its law undone
        float lowest = 0;        // the smallest mu or mu0 over the cell
        float deeper = 1;        // the map's floor for twice its margin from the limb
    };
    std::vector<entry> entries;
};

// Cells of about a degree, and not more than max_cells of them.
night_cells start_night_cells(const map_grid& grid, double floor = photometric_floor,
                              long long max_cells = 250000);

// Adds the map numbered `map` (0, 1, ...): every cell whose pixels it all
// holds with mu and mu0 at least `floor` (the cells' own, or the higher
// one its frame's disk and seeing ask for: margin_cosine), `deeper` the
// floor for twice that margin. `applied` is the law its brightness was
// divided by (the record's), undone here.
void add_night_map(night_cells& cells, int map, const map_raster& m, const map_angles& a,
                   const photometric_law& applied, double floor, double deeper);

struct night_law_fit {
    law_fit_status status = law_fit_status::no_fit;
    std::string reason;  // why not, as it follows "can't be fitted: "
    channel_law channel[3];
    long long places = 0;  // cells two maps or more hold
    int maps = 0;          // maps that hold any of them
};

night_law_fit fit_night_law(const night_cells& cells);

// A map's samples carried from the law it was divided by to another: each
// pixel times applied(mu, mu0) / wanted(mu, mu0) per channel, rounded and
// clamped at full scale; pixels where `wanted` does not apply (below its
// floor) lose their data.
void recorrect_map(map_raster& m, const map_angles& a, const photometric_law& applied,
                   const photometric_law& wanted);
