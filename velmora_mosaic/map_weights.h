// How much each pixel of one input map counts in the mosaic.
//
// The cosine of its emission angle to a power, nothing beyond the emission
// limit, and a falloff over a few pixels towards the edge of the map's coverage.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "equatorial_grid.h"
#include "map_projection.h"

// The common grid of all maps. Equatorial: column j is longitude
// (width - j) * gpp, row i latitude (height/2 - i) * gpp. Polar: the pole at
// (width/2, width/2), r pixels away latitude +-(90 - r * gpp), longitude by
// direction as the polar map program lays it out.
struct map_grid {
    int width = 0;
    int height = 0;
    map_projection projection = map_projection::equatorial;
    double gpp = 1;
};

struct weight_rules {
    double power = 2;          // mu^power
    double max_emission = 75;  // degrees; more oblique pixels carry no weight
    int feather = 6;           // pixels over which the weight rises from the coverage edge
    int threads = 1;
};

// Largest feathering width the distance plane can hold.
constexpr int max_feather = 64;

// The plane reused from map to map: 0 where the map has no weight,
// elsewhere the distance along the row to the nearest such pixel (capped at
// the feathering width).
struct weight_scratch {
    std::vector<uint8_t> along;
};

// One map's view of the grid: its central meridian and inclination.
struct map_view {
    map_grid grid;
    double cm = 0;  // degrees
    double cos_b0 = 1, sin_b0 = 0;
    equatorial_grid equatorial;  // the projection's grid, for equatorial maps
};

map_view make_map_view(const map_grid& grid, double cm, double b0);

// The cosine of the emission angle (z3) along row i: negative on the far side.
void row_cosines(const map_view& v, int i, double* z3);

// Which pixels of the map carry weight: those that hold data (`data`, one
// byte a pixel, nonzero = data) and are seen within the emission limit,
// with their distance along the row to the edge of that coverage, into
// `scratch`. Returns the number of such pixels.
long long prepare_weights(const map_view& v, const uint8_t* data, const weight_rules& rules,
                          weight_scratch& scratch);

// The weights of row i of a prepared map into out (width values; z3 is a
// row of working space): 0 where the map has no weight, elsewhere mu^power
// times the feathering factor, the pixel's Euclidean distance to the nearest
// pixel without weight divided by `feather`, at most 1, so at least
// 1/feather. Equatorial maps wrap around in longitude. The rows can be
// computed in any order and on any thread.
void row_weights(const map_view& v, const weight_rules& rules, const weight_scratch& scratch, int i,
                 double* z3, float* out);

// All rows of row_weights as one plane; returns the number of pixels with a weight.
long long map_weights(const map_grid& grid, double cm, double b0, const uint8_t* data,
                      const weight_rules& rules, std::vector<float>& weight,
                      weight_scratch& scratch);

// Fills out with the weights of one row of a map (the width of the map); called
// from any thread.
using row_weights_fn = std::function<void(int row, float* out)>;

// The cosine of the emission angle at every pixel, for tests and reports.
void emission_cosines(const map_grid& grid, double cm, double b0, std::vector<double>& mu);
