// Maps of a frame on the body model: every map pixel's longitude and
// latitude (graphic or centric, as the map's record names it) to the point of
// the spheroid, and from there, through the frame's navigation, to the frame
// where it is sampled. What holds no surface stays at alpha 0: the far side,
// the points within the limb cutoff of the outline or beyond DELTA, the
// night side, what Saturn's rings hide or shade, and points off the frame.
#pragma once

#include "frame.h"
#include "map_layout.h"
#include "navigation.h"
#include "photometric_law.h"
#include "project_frame.h"
#include "rgb_image.h"
#include "spheroid.h"

struct body_map_setup {
    map_grid grid;
    latitude_kind latitude = latitude_kind::graphic;  // graphic or centric
    frame_navigation nav;                             // spheroid navigation of the frame
    double delta_deg = 80;  // angular range on the disk, as the classic maps limit it
    double beta = 0;        // classic limb darkening (1 + beta mu) / (1 + beta), divided out
    // Minnaert's law, divided out in each channel (project_body), where
    // mu and mu0 are both at least its floor; below, no data.
    photometric_law law;
    bool pole_mark = false;
};

// 16-bit map of the frame; an empty map (width 0) when its memory can't be
// had. The same bytes for any number of threads.
rgba_map project_body16(const body_map_setup& s, const frame& f, int threads);

// 8-bit map of the classic 8-bit store.
rgba8_map project_body8(const body_map_setup& s, const rgb_image& img, int threads);

// The maps into `map`, made by make_rgba_raster at the grid's size, without
// data; `handed`, when given, is called with each run of rows once final, in
// order from the top, while later rows are still being filled.
//
// 16 bits from the frame: with s.law Minnaert's, the map of the frame
// corrected by it (each sample, read at full precision, divided by the law at
// its (mu, mu0) per channel, so that the map holds the brightness the
// surface has at mu = mu0 = 1, the disk centre at zero phase keeping its own;
// rounded to the map's depth and clamped at full scale), else as
// project_body16. 8 bits from the store: as project_body8. 8 bits from the
// frame: corrected by Minnaert's law (s.law, which must be it) as above.
void project_body(const body_map_setup& s, const frame& f, rgba_map& map, int threads,
                  const finished_rows& handed = {});
void project_body(const body_map_setup& s, const rgb_image& img, rgba8_map& map, int threads,
                  const finished_rows& handed = {});
void project_body(const body_map_setup& s, const frame& f, rgba8_map& map, int threads,
                  const finished_rows& handed = {});
