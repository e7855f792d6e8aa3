// A map of velmora_map or velmora_mosaic as the source of points: its grid
// from its record, and the geometry of the frame it was made of.
#pragma once

#include <optional>
#include <string>

#include "map_layout.h"
#include "map_metadata.h"
#include "measurement.h"
#include "report.h"

struct map_source {
    std::string path;
    map_metadata record;
    map_grid grid;
    double flattening = 0;                              // of the body, for the other latitude
    std::optional<double> system_offset[system_count];  // as measure_geometry's
    std::optional<measure_geometry> frame;              // a map of one frame
};

// Reads the map's record (MAP.json beside it) and checks it against the
// map's size. False with the one-line message: a map without a sidecar, a
// record that does not read, a map of another size than its record says.
bool open_map_source(const std::string& map, map_source& out, std::string& message);

// Gives the frame's size (the frame a map was made of, read from its file)
// so that frame positions can be told as the file stores them.
void set_frame_size(map_source& s, int width, int height);

// The map pixel (x, y): false off the map. With the frame's geometry the
// angles and the local time there, and with `where` (given the frame's
// size) the frame pixel.
bool measure_map_pixel(const map_source& s, double x, double y, point_measure& m,
                       frame_position* where);
