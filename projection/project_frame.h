// Maps with an alpha channel: the equatorial or polar map of a frame at full
// precision, or of the 8-bit store, with every pixel that holds no surface
// (off the disk, beyond DELTA, off the image, on the night side) left at
// alpha 0. Rows are shared out to threads; the bytes never depend on how many.
#pragma once

#include <cstdint>
#include <vector>

#include "frame.h"
#include "kept_sample.h"
#include "map_layout.h"
#include "orthographic.h"
#include "raster_memory.h"
#include "rgb_image.h"
#include "rgba_map.h"

struct frame_map_params {
    map_layout layout = map_layout::equatorial;
    double cm = 0;     // central meridian, degrees
    double b0 = 0;     // inclination, radians
    double delta = 0;  // angular range on the disk, radians
    double gpp = 1;    // degrees per map pixel
    double beta = 0;   // limb-darkening coefficient
    disk_placement disk{};
    bool sun_known = false;
    double sun[3] = {0, 0, 1};  // direction of the Sun in the viewer frame, unit length
    bool pole_mark = false;     // polar maps: a green cross on the pole
};

// The map's size: 360 x 180 degrees, or the square of a polar map reaching
// to latitude min_lat.
void frame_map_size(const frame_map_params& v, double min_lat, int& width, int& height);

// 16-bit map of the frame; an empty map (width 0) when it can't be had.
rgba_map project_frame16(const frame_map_params& v, const frame& f, int width, int height,
                         int threads);

// 8-bit map of the classic 8-bit store: where both hold data, the same
// samples as the classic projection's map.
rgba8_map project_frame8(const frame_map_params& v, const rgb_image& img, int width, int height,
                         int threads);

// The same into `map`, made by make_rgba_raster at the map's size and depth
// (16 from the frame, 8 from the store), without data. `handed`, when given,
// is called with each run of rows once final, in order from the top, while
// later rows are still being filled.
void project_frame(const frame_map_params& v, const frame& f, rgba_map& map, int threads,
                   const finished_rows& handed = {});
void project_frame(const frame_map_params& v, const rgb_image& img, rgba8_map& map, int threads,
                   const finished_rows& handed = {});

// The green cross on the pole of a polar map (at least 3 x 3), opaque, where
// it falls in rows [first, end).
void mark_pole_rows(rgba_map& map, int first, int end);
void mark_pole_rows(rgba8_map& map, int first, int end);
