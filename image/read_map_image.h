// Reading a map back in with its no-data mask: PNG maps carry it in their
// alpha channel, maps in other formats (the classic programs' PPM) as black
// pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"

struct map_image_info {
    int width = 0;
    int height = 0;
    int depth = 8;  // 8 or 16
};

// The size and depth from the file's header alone.
bool read_map_info(const char* path, map_image_info& info, std::string& error);

// The whole map: `out` as any frame (samples 0...65535), `data` one byte a
// pixel, 1 where the map holds data: alpha above 0 when the file has an
// alpha channel (or a transparent colour), otherwise any channel above 0.
// On failure false, with `error` one line naming the file.
bool read_map_image(const char* path, frame& out, std::vector<uint8_t>& data, std::string& error);
