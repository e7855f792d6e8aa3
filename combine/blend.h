// The mosaic while it is built, in mean or in best mode.
//
// Mean: the weighted mean so far and the weight behind it; best: the pixel of
// the largest weight so far; both: which map weighs most at each pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "read_map_image.h"
#include "weights.h"

enum class blend_mode { mean, best };

struct blend_planes {
    int width = 0;
    int height = 0;
    blend_mode mode = blend_mode::mean;
    raster_vector<uint16_t> mean;       // mean: the weighted mean so far, 0...65535, RGB
    raster_vector<float> weight_sum;    // mean: the weights of the maps in it
    raster_vector<float> top_weight;    // the largest weight so far
    raster_vector<uint16_t> top_rgb;    // best: that map's pixel, gains applied
    raster_vector<uint16_t> top_index;  // that map's 1-based index (0: none yet)
};

// Empty planes for a mosaic of width x height; the top planes are kept in
// best mode or when `sources` is asked for.
void start_blend(blend_planes& planes, int width, int height, blend_mode mode, bool sources);

// Adds one map: its samples (0...65535), its weights row by row, per-channel gains and its
// 1-based index. Maps must be added in one fixed order for the same result;
// a weight equal to the largest so far does not take its place.
void add_map(blend_planes& planes, const map_raster& map, const row_weights_fn& weigh,
             const double gains[3], int index, int threads);

// Pixels that some map covers.
long long covered_pixels(const blend_planes& planes);

// The finished mosaic as interleaved samples at `depth` (8: 0...255, 16:
// 0...65535), `channels` 3 (no data black) or 4 (alpha 0 where no data).
void finish_blend(const blend_planes& planes, int depth, int channels,
                  raster_vector<uint16_t>& samples, int threads);
// The same at depth 8, the samples as bytes.
void finish_blend(const blend_planes& planes, int channels, raster_vector<uint8_t>& samples,
                  int threads);

// The index plane of the map with the largest weight (0: none).
void source_indices(const blend_planes& planes, raster_vector<uint16_t>& samples);
