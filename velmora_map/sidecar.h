// The sidecar MAPFILE.json: how the map was made, for the next program and
// for the logs of batch runs.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json_text.h"
#include "map_disk.h"
#include "map_geometry.h"
#include "map_options.h"

struct map_record {
    const map_options* opt = nullptr;
    const map_geometry* geometry = nullptr;
    map_disk disk;
    double gpp = 0;
    int width = 0, height = 0, depth = 8;
};

json_members sidecar_members(const map_record& r);
