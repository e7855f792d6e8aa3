// The input maps of a mosaic: their geometry, and whether they share one grid.
//
// Each map's CM and B0 come from its record (its own, else its sidecar's), or
// after its name on the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map_layout.h"
#include "observation.h"
#include "photometric_law.h"
#include "spheroid.h"

struct map_input {
    std::string argument;   // as given: MAP or MAP:CM:B0
    std::string path;       // the map file
    int index = 0;          // 1-based position among the maps on the command line
    bool sidecar = false;   // described by PATH.json
    bool embedded = false;  // described by the record the map carries
    std::string note;       // a stale or broken sidecar passed over, one line
    double cm = 0;          // degrees
    double b0 = 0;          // degrees
    map_layout projection = map_layout::equatorial;
    double gpp = 0;      // 0 when only the size tells it
    std::string planet;  // empty when unknown
    std::string system;  // longitude system, empty when unknown
    // The latitude of the map's rows: the record's, classic for maps without one.
    latitude_kind latitude = latitude_kind::classic;
    double flattening = 0;         // of the body the rows stand on
    std::optional<sun_point> sun;  // the record's sub-solar point
    // The law the map's brightness was divided by: the record's photometry,
    // or the classic law of its beta (none for maps without a record).
    photometric_law applied;
    double disk_radius = 0;        // the frame's smaller disk radius, px (0: unknown)
    std::optional<double> seeing;  // the frame's blur, px
    int width = 0;
    int height = 0;
    int depth = 8;
    uint64_t key = 0;  // content hash: the order in which maps are combined
};

// Reads what the argument names: the file's header, its record (the one it
// carries, else its sidecar PATH.json) and the :CM:B0 after the name (which
// wins over the record's). On failure false, with `error` one line naming
// the file or argument.
bool describe_map(const std::string& argument, int index, map_input& out, std::string& error);

// Checks that every map has the size, projection, scale, latitude, planet
// and longitude system of the first one that tells it, and gives the grid
// they share. On failure false, `error` naming the first map that differs.
bool common_grid(const std::vector<map_input>& maps, map_grid& grid, std::string& error);

// The maps in the order they are combined, independent of the command line:
// by content hash (maps with the same hash are the same map).
std::vector<int> combination_order(const std::vector<map_input>& maps);
