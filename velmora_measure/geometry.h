// The geometry a measurement stands on: of a frame, found exactly as
// velmora_map finds it, or of a map, from its record.
#pragma once

#include <string>
#include <vector>

#include "frame.h"
#include "map_metadata.h"
#include "measure_options.h"
#include "measurement.h"
#include "resolve_observation.h"

// What the command line asks of the observation.

// The frame's observation (resolve_observation), its disk (find_disk, on the
// frame mirrored back under --flip: `f` is mirrored in place when the disk
// is fitted) and its navigation on the body --latitude names. The fit's
// warnings go to `warnings`. False with the one-line message.
bool frame_geometry(const measure_options& opt, frame& f, measure_geometry& g,
                    std::vector<std::string>& warnings, std::string& message);

// The geometry of the frame a map was made of, from the map's record (which
// has a frame record): its observation, disk, latitude and body.
void record_geometry(const map_metadata& m, measure_geometry& g);
