// How much each pixel of one layer counts in a combination.
//
// A layer is one source's samples on the common grid (a map of the mosaic,
// a frame carried onto the output disk of a derotation), with the cosine of
// the emission angle under which that source saw each pixel. Its weight is
// that cosine to a power, nothing beyond the emission limit, and a falloff
// over a few pixels towards the edge of the layer's coverage.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct weight_rules {
    double power = 2;          // mu^power
    double max_emission = 75;  // degrees; more oblique pixels carry no weight
    int feather = 6;           // pixels over which the weight rises from the coverage edge
    int threads = 1;
};

// Largest feathering width the distance plane can hold.
constexpr int max_feather = 64;

// The cosine of the emission angle at each pixel of a row: fills out[0 ...
// width-1] for row `row`; negative (or 0) where the source does not see the
// point. Called from any thread, rows in any order.
using row_cosines_fn = std::function<void(int row, double* out)>;

// Where a layer lies: its grid's size, whether it wraps around from the last
// column to the first (an equatorial map), and its emission cosines.
struct layer_geometry {
    int width = 0, height = 0;
    bool wraps = false;
    row_cosines_fn cosines;
};

// The plane reused from layer to layer: 0 where the layer has no weight,
// elsewhere the distance along the row to the nearest such pixel (capped at
// the feathering width).
struct weight_scratch {
    std::vector<uint8_t> along;
};

// Which pixels of the layer carry weight: those that hold data (`data`, one
// byte a pixel, nonzero = data) and are seen within the emission limit,
// with their distance along the row to the edge of that coverage, into
// `scratch`. Returns the number of such pixels.
long long prepare_weights(const layer_geometry& g, const uint8_t* data, const weight_rules& rules,
                          weight_scratch& scratch);

// The weights of row i of a prepared layer into out (width values; mu is a
// row of working space): 0 where the layer has no weight, elsewhere mu^power
// times the feathering factor, the pixel's Euclidean distance to the nearest
// pixel without weight divided by `feather`, at most 1, so at least
// 1/feather. A wrapping layer's distances run across its seam. The rows can
// be computed in any order and on any thread.
void row_weights(const layer_geometry& g, const weight_rules& rules, const weight_scratch& scratch,
                 int i, double* mu, float* out);

// Fills out with the weights of one row of a layer (its width); called
// from any thread.
using row_weights_fn = std::function<void(int row, float* out)>;

// The weights of a prepared layer, row by row where they are used.
row_weights_fn layer_weigher(const layer_geometry& g, const weight_rules& rules,
                             const weight_scratch& scratch);

// All rows of row_weights as one plane; returns the number of pixels with a
// weight.
long long layer_weights(const layer_geometry& g, const uint8_t* data, const weight_rules& rules,
                        std::vector<float>& weight, weight_scratch& scratch);
