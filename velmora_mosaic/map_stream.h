// Reading the input maps in turn, never more than two of them in memory.
//
// The next map is decoded while the current one is used.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "map_inputs.h"
#include "read_map_image.h"

struct loaded_map {
    map_raster pixels;  // with its no-data mask
    std::string error;  // set when it could not be read
};

// The two maps in memory, kept from one pass over the maps to the next: a
// pass that starts with the maps the last one ended with need not read them
// again.
struct map_slots {
    loaded_map slot[2];
    int held[2] = {-1, -1};  // the map each slot holds, -1: none
};

// Hands the maps to `use` in `order`, each decoded and checked against the
// common size. False at the first map that fails, with `error` its line.
bool stream_maps(map_slots& slots, const std::vector<map_input>& maps,
                 const std::vector<int>& order,
                 const std::function<void(int map, const loaded_map&)>& use, std::string& error);
