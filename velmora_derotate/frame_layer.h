// One frame carried onto the output disk: the layer of the combination.
//
// Each pixel of the output disk shows a point of the body at the instant
// (the output's navigation: the reference frame's disk, the instant's CM,
// B0 and pa). The frame shows the same point where its own navigation puts
// it (its fitted disk, its CM, B0 and pa): there it is sampled, bilinearly
// at full precision, and its brightness carried from the frame's geometry
// to the output's. The body point and its normal go from one navigation to
// the other directly (navigation.h's lean steps), never through longitude
// and latitude.
//
// A pixel holds nothing from the frame where the output shows no open, lit
// surface (off the disk, the instant's night side, Saturn's rings and their
// shadow and a margin around them: the output's mask) or where the frame
// doesn't (its far side or night side, its rings, beyond its samples).
#pragma once

#include <cstdint>

#include "frame.h"
#include "navigation.h"
#include "photometric_law.h"
#include "raster_memory.h"
#include "read_map_image.h"
#include "weights.h"

// The output: its size and its disk at the instant.
struct output_disk {
    frame_navigation nav;
    int width = 0, height = 0;
};

// Which output pixels the frames may fill (1) and which keep the reference
// frame's value (0): the open, lit surface at the instant. Every pixel is
// written.
void open_surface_mask(const output_disk& out, raster_vector<uint8_t>& open, int threads);

// A frame with what carries its samples: its brightness law (kind none:
// the samples as they are).
struct frame_source {
    const frame& pixels;
    const frame_navigation& nav;
    photometric_law law;
};

// A frame on the output grid: a 16-bit map of the output's size whose data
// plane is 1 where the frame gives a sample, and the frame's own emission
// cosine there (0 where it gives none), which its weights go by.
struct carried_layer {
    map_raster pixels;
    raster_vector<float> mu;
};

// Carries the frame onto the output grid. The layer's buffers are reused;
// every pixel is written. The same bytes for any thread count.
void carry_frame(const output_disk& out, const uint8_t* open, const frame_source& src,
                 carried_layer& layer, int threads);

// The layer's emission cosines as the weights take them. The layer must
// outlive the geometry.
layer_geometry carried_cosines(const carried_layer& layer);
