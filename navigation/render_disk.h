// Rendering the planet onto a disk: for every pixel of an output picture
// whose disk and observation are given (a frame_navigation), the surface
// point the pixel shows, the share of the pixel the disk covers, and the
// colour a source gives for that point. velmora_globe draws maps this way
// (the source reads the maps); derotation draws frames onto one output disk
// with the same code (the source reads the frames at the point).
//
// For each pixel (x, y), pixel centres at whole numbers:
//  - coverage: the part of the pixel inside the disk's outline (the
//    navigation's ellipse of radii ra, rp turned by pa), exact for the
//    outline taken as straight across the pixel. It goes into alpha alone:
//    the colour of a pixel on the limb is the surface's colour, never
//    darkened by the coverage. Off the disk the pixel is (0, 0, 0, 0).
//  - the surface over the pixel: k x k points spread evenly over its area
//    (k = samples_across), each a surface point (frame_to_planet), the
//    pixel's colour their mean, as a camera's pixel takes the mean of the
//    light falling on it. A limb pixel none of whose points meets the body
//    takes the point just inside the outline, on the line from its centre
//    to the disk centre.
//  - colour at a point: the source's colour (0...65535 a channel) times the
//    shading's gain per channel (a law of limb darkening; none: 1); with the
//    Sun known and `night_black`, black on the night side (mu0 <= 0), so
//    that a pixel the terminator crosses has the share of its points on the
//    day side.
//  - no data: points where the source has none are left out of the mean,
//    and the surface covers the share of the points that have data (alpha
//    0 where none has); the grid is drawn over it all the same.
//  - grid: lines of planetographic latitude and of west longitude every
//    `grid_step` degrees (the equator and longitude 0 among them), 1 px
//    wide, their coverage of the pixel worked out at its centre from the
//    distance of the line (the latitude's or longitude's gradient over the
//    picture), drawn over the surface in `grid_rgb` at `grid_opacity`.
// Every pixel is worked out on its own, so the samples are the same for
// any number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "navigation.h"

// The colour of the surface at a point, each channel on 0...65535; false
// where the source has no data there. Called from several threads at once.
using surface_source = std::function<bool(const surface_point& p, double rgb[3])>;

// The brightness the picture gives the surface at a point, a factor per
// channel (1: the source's colour as it is). Called from several threads.
using surface_shading = std::function<void(const surface_point& p, double gain[3])>;

struct disk_render {
    frame_navigation nav;  // the picture's disk and observation, and the body
    int width = 0, height = 0;
    int depth = 16;           // samples on 0...255 (8) or 0...65535 (16)
    bool night_black = true;  // with the Sun known, the night side is black
    surface_shading shading;  // empty: gain 1
    double grid_step = 0;     // degrees; 0: no grid
    double grid_rgb[3] = {65535, 65535, 65535};
    double grid_opacity = 0.5;
    int samples_across = 3;  // k: k x k points a pixel
    int threads = 1;
};

// Renders the picture into `rgba`: width * height pixels of 4 samples (RGB
// and alpha), rows top-down, at r.depth. Throws std::bad_alloc when the
// raster cannot be had; the size must fit size_t.
void render_disk(const disk_render& r, const surface_source& source, std::vector<uint16_t>& rgba);

// The share of the pixel at (x, y) that the disk's outline covers, 0...1.
double limb_coverage(const frame_navigation& n, double x, double y);

// The classic law of limb darkening, (1 + beta mu) / (1 + beta), the same
// for every channel: the gain a picture gives the surface at emission
// cosine mu.
double classic_limb_darkening(double beta, double mu);
