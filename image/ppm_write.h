// Writing a map store as a binary PPM file.
#pragma once

#include <cstdio>

#include "rgb_image.h"

// The map's header, as every Velmora map carries it.
constexpr const char* map_header_format = "P6\n# map image created by Velmora\n%d %d\n255\n";

// Writes header and raster to f; false when any write fails.
bool write_ppm(std::FILE* f, const rgb_image& map);
