// The pictures' names, files and sidecars.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "globe_options.h"
#include "json_text.h"
#include "navigation.h"
#include "spheroid.h"

// An OUTFILE pattern of an animation: the text around its one integer
// field, and the field itself (e.g. "%03d").
struct frame_pattern {
    std::string before, field, after;
};

// Reads a pattern with exactly one printf integer conversion (%d or %i,
// with flags, width and precision; "%%" stands for "%"). False when it has
// none, more than one, or another conversion.
bool read_frame_pattern(const std::string& outfile, frame_pattern& out);

// The name of frame k.
std::string frame_name(const frame_pattern& p, int k);

// Writes the picture (RGBA samples at `depth`): PNG with alpha, or PPM, 8
// bits, the colour over black. Replaced atomically; false with the one-line
// message, the old file left as it was.
bool write_picture(const std::string& path, picture_format format, int width, int height, int depth,
                   const std::vector<uint16_t>& rgba, int threads, std::string& message);

// What a picture's sidecar records.
struct picture_record {
    observation view;  // planet, system, time, cm, b0, p, pa, north, sun
    double flattening = 0;
    latitude_kind latitude = latitude_kind::graphic;  // the maps'
    frame_disk disk;
    int width = 0, height = 0, depth = 8;
    double beta = 0;
    photometric_law law;  // the law put back at the picture's geometry
    double grid = 0;      // 0: none
    std::vector<std::string> maps;
};

// The sidecar's members in their order: the map record's members that a
// picture has (planet, system, time, the view, latitude, flattening, size,
// version), the disk, and the globe's own (beta, grid, maps).
json_members picture_members(const picture_record& r, const std::string& version);
