// Exact Euclidean distance transform: for every pixel of a grid, the squared
// distance (in pixels) to the nearest pixel that is set in a mask. Two passes
// of the lower envelope of parabolas (Felzenszwalb and Huttenlocher,
// "Distance Transforms of Sampled Functions", Theory of Computing 8, 2012).
#pragma once

#include <cstdint>
#include <vector>

// mask: width * height bytes, rows top-down, nonzero = set. Pixels outside
// the grid count as set when `outside_set`. Returns width * height squared
// distances (0 on the set pixels; a huge value where nothing is set).
std::vector<double> squared_distance_to_mask(const std::vector<uint8_t>& mask, int width,
                                             int height, bool outside_set);
