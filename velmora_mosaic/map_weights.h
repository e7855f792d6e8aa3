// How much each pixel of one input map counts in the mosaic.
//
// The cosine of its emission angle to a power, nothing beyond the emission
// limit, and a falloff over a few pixels towards the edge of the map's coverage.
#pragma once

#include <cstdint>
#include <vector>

enum class map_projection { equatorial, north, south };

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
// elsewhere the distance along the row to the nearest such pixel.
struct weight_scratch {
    std::vector<uint8_t> along;
};

// The weight of every pixel of a map seen at central meridian cm and
// inclination b0 (degrees), given which pixels hold data (`data`, one byte a
// pixel, nonzero = data). `weight` gets width*height values; 0 where the map
// has no data or the point is seen beyond the emission limit, elsewhere
// mu^power times the feathering factor: the pixel's Euclidean distance to
// the nearest pixel without weight divided by `feather`, at most 1, so at
// least 1/feather. Equatorial maps wrap around in longitude. Returns the
// number of pixels with a weight.
long long map_weights(const map_grid& grid, double cm, double b0, const uint8_t* data,
                      const weight_rules& rules, std::vector<float>& weight,
                      weight_scratch& scratch);

// The cosine of the emission angle (z3) at every pixel, for tests and
// reports: negative on the far side.
void emission_cosines(const map_grid& grid, double cm, double b0, std::vector<double>& mu);
