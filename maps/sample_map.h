// A map read back at any longitude and latitude: bilinear between the four
// map pixels around the point, across the 0/360 seam of an equatorial map
// and on to its poles.
//
// Where the map holds data is decided by the nearest map pixel alone: a
// point has data when the pixel whose cell it lies in has data, so that the
// map's coverage is neither grown nor shrunk by the reading. Its colour is
// the bilinear mean of the neighbours that hold data, their weights scaled
// to sum to one: a neighbour without data never darkens the point, and the
// colour never leaves the range of the pixels it comes from (no overshoot).
//
// An equatorial map's rows stop short of a pole when its first or last row
// lies below it (the usual layout has row 0 on the north pole and its last
// row one pixel short of the south pole). Between that row and the pole the
// colour runs linearly from the row (read bilinearly along it) to the pole's
// own colour, the mean of the row's pixels with data: the same at the pole
// from every longitude, so the cap has no hole and no seam.
#pragma once

#include "map_layout.h"
#include "read_map_image.h"

// A map ready to be read: its pixels, its grid and its poles' colours.
struct map_reader {
    const map_raster* pixels = nullptr;
    map_grid grid;
    double lat_first = 90, lat_last = -90;  // equatorial: latitudes of row 0 and of the last row
    bool pole_data[2] = {false, false};     // north, south: the polemost row holds data
    double pole_rgb[2][3] = {};             // their means, 0...65535
};

// The reader of `pixels` laid out on `grid` (whose size must be the
// raster's). `pixels` must outlive the reader.
map_reader make_map_reader(const map_raster& pixels, const map_grid& grid);

// The colour at west longitude lon and latitude lat (degrees, the map's
// own latitude), each channel on 0...65535, into rgb. False where the map
// holds no data (rgb then untouched); a polar map holds none off its square.
bool sample_map(const map_reader& r, double lon, double lat, double rgb[3]);
