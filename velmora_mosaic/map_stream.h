// Reading the input maps one after the other, the next one decoded while the
// current one is used: never more than two maps in memory.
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

// Hands the maps to `use` in `order`, each decoded and checked against the
// common size. False at the first map that fails, with `error` its line.
bool stream_maps(const std::vector<map_input>& maps, const std::vector<int>& order,
                 const std::function<void(int map, const loaded_map&)>& use, std::string& error);
