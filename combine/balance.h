// Brightness balance between maps: a gain per map and channel, fitted to the overlaps.
//
// The gains are the least-squares fit to the maps' overlaps, their geometric
// mean 1. Each map is summarised in blocks of block_side x block_side pixels (its
// weight and mean colour where the whole block is covered), so that the
// overlaps of all pairs can be measured after one pass over the maps, one
// map at a time. For two maps covering the same block, the logarithm of the
// ratio of their mean colours is one observation of the difference of their
// log gains, weighted by the block's area times both maps' mean weights.
#pragma once

#include <array>
#include <vector>

#include "read_map_image.h"
#include "weights.h"

constexpr int block_side = 8;

struct block_summary {
    int blocks_x = 0;
    int blocks_y = 0;
    // Per block: mean weight (0: the block is not wholly covered), then the
    // mean red, green and blue.
    std::vector<float> values;
};

void summarize_blocks(const map_raster& map, const row_weights_fn& weigh, block_summary& out,
                      int threads);

using channel_gains = std::array<double, 3>;

struct balance_fit {
    std::vector<channel_gains> gains;  // per map, in the order of the summaries
    std::vector<double> overlap;       // per map: overlap weight with all others (0: alone)
};

// Gains for the maps summarised, in the same order. Blocks darker than
// min_level (0...65535) in either map are left out of that channel.
balance_fit fit_gains(const std::vector<block_summary>& maps, double min_level);
