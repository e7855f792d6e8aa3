// The sidecar MAPFILE.json: how the map was made, for the next program and
// for the logs of batch runs.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A JSON object as its members in order, each value already JSON text.
using json_members = std::vector<std::pair<std::string, std::string>>;

json_members sidecar_members(const map_record& r);

// {"key": value, ...} on one line, without a line end.
std::string json_object(const json_members& members);
