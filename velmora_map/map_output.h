// Writing the map and its sidecar, each replacing the old file atomically.
#pragma once

#include <string>

#include "map_options.h"
#include "project_frame.h"

// A PNG map keeps its alpha (compressed on up to `threads` threads); a PPM
// map is 8-bit RGB, no data black. False with the one-line message; nothing
// of the new file is left then.
bool write_map_file(const std::string& path, map_format format, const rgba_map& map, int threads,
                    std::string& message);
