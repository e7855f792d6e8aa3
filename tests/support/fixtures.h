// Small images for tests: stores filled from code, PPM files as bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rgb_image.h"

// Binary PPM bytes for a raster of w x h pixels (3 bytes each, rows top-down).
std::string ppm_bytes(int w, int h, const std::vector<unsigned char>& raster,
                      const std::string& header_prefix = "");

// A raster of w x h pixels whose colour is f(x, y, channel).
std::vector<unsigned char> make_raster(int w, int h,
                                       const std::function<unsigned char(int, int, int)>& f);

// A uniformly lit disk of the given grey level on black.
std::vector<unsigned char> disk_raster(int w, int h, double xc, double yc, double r,
                                       unsigned char level);

// The small test disk of the program tests: 120 x 100 pixels, radius 40
// around (60, 50), red 60 + x, green 60 + y, blue 120, so that a map shows
// where it sampled; black outside.
std::vector<unsigned char> coloured_disk_raster();

// An image holding a copy of the raster.
rgb_image store_from_raster(int w, int h, const std::vector<unsigned char>& raster);
