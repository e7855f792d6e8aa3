// Reading the input maps in turn, one of them in memory at a time.
//
// A map is decoded on the threads its file allows (a PNG of bands on all
// of them), then used.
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

// The map in memory, kept from one pass over the maps to the next: a pass
// that starts with the map the last one ended with need not read it again.
struct map_slots {
    loaded_map slot;
    int held = -1;  // the map the slot holds, -1: none
};

// Hands the maps to `use` in `order`, each decoded (on up to `threads`
// threads where its file allows) and checked against the common size. False
// at the first map that fails, with `error` its line.
bool stream_maps(map_slots& slots, const std::vector<map_input>& maps,
                 const std::vector<int>& order,
                 const std::function<void(int map, const loaded_map&)>& use, int threads,
                 std::string& error);
