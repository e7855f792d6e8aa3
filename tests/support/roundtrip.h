// Round trips through the mapping programs: a rendered disk goes in, the
// map comes out, and each mapped pixel is held against the planet's own
// colours at that pixel's latitude and longitude.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "render.h"

// A map as the programs write it, read back.
struct map_image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // rows top-down, 3 bytes a pixel
    const unsigned char* at(int row, int col) const
    {
        return rgb.data() + (static_cast<size_t>(row) * width + col) * 3;
    }
};

// Reads a binary P6 file with maxval 255 ("#" comments allowed in the
// header); false when it is anything else.
bool read_map(const std::string& path, map_image& map);

// Renders the scene and writes it as a P6 file.
bool write_scene(const std::string& path, const render::disk_scene& scene);

// "%.3f" of a number, as a user would type a limb point.
std::string decimal(double v);

// Where a map pixel lies on the planet; false when it has no such point.
using map_point_truth = std::function<bool(int row, int col, render::surface_point& s)>;

// Equatorial map of W x H pixels: column j at west longitude (W - j) * gpp,
// row i at latitude (H/2 - i) * gpp (H/2 an integer division).
map_point_truth equatorial_map_truth(int map_width, int map_height, double gpp);

// Square polar map: the pole at (side/2, side/2), r pixels out is latitude
// +-(90 - r * gpp). Northern: longitude 0 right, 90 below, 180 left, 270
// above; southern: 0 right, 90 above, 180 left, 270 below.
map_point_truth polar_map_truth(int side, double gpp, bool north);

// The errors a mapping program might make in its geometry. For each, where
// the colour of a map pixel would come from had the program made it.
enum class geometry_mistake { none, east_west, north_south, b0_sign, polar_longitude_mirror };

// The part of the map that is compared: surface points that are on the
// visible hemisphere at least `min_mu` (cosine of the angle from the disk
// centre) and, with `lit_margin` >= 0, lit by more than that (the cosine of
// the sun's zenith angle seen from the disk, in the viewer frame), so that
// pixels near the limb and the terminator are left out.
struct compare_region {
    double min_mu = 0.5;       // cos 60 deg
    double lit_margin = -1.0;  // below zero: every visible point counts as lit
    double min_lat = -90.0;    // and only latitudes in this range
    double max_lat = 90.0;
};

struct map_errors {
    int pixels = 0;     // pixels in the region
    int unmapped = 0;   // of them, left black by the program
    double mean = 0.0;  // mean absolute error per channel, 0...255
    double p95 = 0.0;   // 95th percentile of the absolute channel errors
};

// Compares the map with the planet's texture over the region, as the
// texture would appear with the given mistake. Unmapped pixels in the region
// are counted and left out of the error figures.
map_errors compare_with_texture(const map_image& map, const map_point_truth& geometry,
                                const render::disk_scene& scene, const compare_region& region,
                                geometry_mistake mistake = geometry_mistake::none);
