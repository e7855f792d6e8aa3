// The measurements as lines of text and as JSON lines.
#pragma once

#include <string>

#include "json_text.h"
#include "measurement.h"
#include "point_list.h"

// Where a map pixel lies on the frame the map was made of (with --frame).
struct frame_position {
    double x = 0, y = 0;    // the frame's pixel as its file stores it
    bool in_frame = false;  // within the frame's pixels
    bool visible = false;   // on the side of the planet the frame shows
};

// The frame's geometry on one line: planet, time, CM in every system, B0,
// pa, the disk.
std::string geometry_text(const measure_geometry& g);

// One point: "X Y [label]: lon ..., lat ...; angles; local time".
std::string point_text(const measure_geometry& g, const point_request& p, const point_measure& m);

// One map pixel: its longitude and latitudes, and with the frame's geometry
// the angles there and (with --frame) the frame pixel.
std::string map_point_text(const measure_geometry* g, const point_request& p,
                           const point_measure& m, bool on_map, const frame_position* f);

// The JSON object of a point: x, y, label, on_disk, night, the longitudes,
// latitudes, angles, local time, then the frame's geometry.
json_members point_json(const measure_geometry& g, const point_request& p, const point_measure& m);

// The JSON object of a map pixel: x, y, label, on_map, the longitudes and
// latitudes, and (with the frame's geometry) the angles, frame_x, frame_y.
json_members map_point_json(const measure_geometry* g, const std::string& map,
                            const point_request& p, const point_measure& m, bool on_map,
                            const frame_position* f);

// The geometry's members: planet, system, time_utc, cm (and the CM in each
// system), b0, pa, flip, disk.
json_members geometry_members(const measure_geometry& g);
