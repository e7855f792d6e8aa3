// How the mosaic weighs a map's pixels, and the gains it fits to overlaps.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "balance.h"
#include "map_emission.h"
#include "map_inputs.h"
#include "render.h"
#include "roundtrip.h"
#include "weights.h"

namespace
{

// The weights of a map made at (cm, b0), as the mosaic weighs it.
long long map_weights(const map_grid& g, double cm, double b0, const uint8_t* data,
                      const weight_rules& rules, std::vector<float>& weight,
                      weight_scratch& scratch)
{
    const map_sight sight = make_map_sight(g, cm, b0);
    const layer_geometry layer{g.width, g.height, g.layout == map_layout::equatorial,
                               [&sight](int row, double* mu) { map_row_cosines(sight, row, mu); }};
    return layer_weights(layer, data, rules, weight, scratch);
}

TEST(MapWeights, EmissionCosineSquaredWithinTheLimit)
{
    const map_grid g{360, 180, map_layout::equatorial, 1.0};
    const std::vector<uint8_t> data(360 * 180, 1);
    std::vector<double> mu;
    map_emission_cosines(g, 100, 10, mu);
    // The disk centre: longitude 100 (column 260), latitude -10 (row 100).
    EXPECT_NEAR(mu[100 * 360 + 260], 1.0, 1e-9);
    std::vector<float> weight;
    weight_scratch scratch;
    for (const double power : {1.0, 2.0, 3.5}) {
        weight_rules rules;
        rules.power = power;
        rules.feather = 1;
        const long long n = map_weights(g, 100, 10, data.data(), rules, weight, scratch);
        long long expected = 0, wrong = 0;
        for (size_t p = 0; p < mu.size(); p++) {
            const bool seen = mu[p] >= std::cos(75 * 3.141592654 / 180);
            expected += seen;
            const double want = seen ? std::pow(mu[p], power) : 0.0;
            wrong += std::fabs(weight[p] - want) > 1e-6;
        }
        EXPECT_EQ(n, expected) << power;
        EXPECT_EQ(wrong, 0) << power;
    }
}

// The emission cosine of every pixel is the z3 at which the renderer draws
// that pixel's latitude and longitude, on the equatorial and both polar grids.
TEST(MapWeights, EmissionCosineIsTheRenderersOnEveryGrid)
{
    struct grid_case {
        map_grid grid;
        double cm, b0;
        map_point_truth where;
    };
    const std::vector<grid_case> cases = {
        {{360, 180, map_layout::equatorial, 1.0}, 100, 10, equatorial_map_truth(360, 180, 1.0)},
        {{240, 240, map_layout::north, 0.25}, 30, -20, polar_map_truth(240, 0.25, true)},
        {{240, 240, map_layout::south, 0.25}, 250, 15, polar_map_truth(240, 0.25, false)},
    };
    for (const grid_case& c : cases) {
        render::disk_scene scene;
        scene.cm_deg = c.cm;
        scene.b0_deg = c.b0;
        const render::scene_trig view = render::make_scene_trig(scene);
        std::vector<double> mu;
        map_emission_cosines(c.grid, c.cm, c.b0, mu);
        double worst = 0;
        int compared = 0;
        for (int i = 0; i < c.grid.height; i++) {
            for (int j = 0; j < c.grid.width; j++) {
                render::surface_point s;
                if (!c.where(i, j, s)) continue;
                const double z3 = render::view_from_surface(s.lat_deg, s.west_lon_deg, view).z3;
                worst = std::max(worst, std::fabs(z3 - mu[i * c.grid.width + j]));
                compared++;
            }
        }
        EXPECT_GT(compared, c.grid.width * c.grid.height / 2) << layout_name(c.grid.layout);
        EXPECT_LT(worst, 1e-6) << layout_name(c.grid.layout);
    }
}

// Data in columns 100...199 of every row, seen face-on: along the equator
// the weight rises by a sixth per pixel from the edge; rows at the map's top
// edge are not an edge of the coverage.
TEST(MapWeights, FeatheredOverSixPixelsNeverToZero)
{
    const map_grid g{360, 180, map_layout::equatorial, 1.0};
    std::vector<uint8_t> data(360 * 180, 0);
    for (int i = 0; i < 180; i++)
        for (int j = 100; j < 200; j++) data[i * 360 + j] = 1;
    weight_rules rules;
    rules.max_emission = 90;
    std::vector<float> weight, plain;
    weight_scratch scratch;
    map_weights(g, 210, 0, data.data(), rules, weight, scratch);
    rules.feather = 1;
    map_weights(g, 210, 0, data.data(), rules, plain, scratch);
    const int row = 90;
    for (int d = 1; d <= 8; d++) {
        const size_t left = row * 360 + 99 + d, right = row * 360 + 200 - d;
        EXPECT_NEAR(weight[left] / plain[left], std::min(d, 6) / 6.0, 1e-6) << d;
        EXPECT_NEAR(weight[right] / plain[right], std::min(d, 6) / 6.0, 1e-6) << d;
    }
    EXPECT_FLOAT_EQ(weight[150], plain[150]);  // top row, mid coverage
    // Diagonal distance from the corner of a hole: sqrt(2) / 6.
    data[row * 360 + 150] = 0;
    rules.feather = 6;
    map_weights(g, 210, 0, data.data(), rules, weight, scratch);
    const size_t diag = (row + 1) * 360 + 151;
    EXPECT_NEAR(weight[diag] / plain[diag], std::sqrt(2.0) / 6, 1e-6);
    EXPECT_EQ(weight[row * 360 + 150], 0.0f);
}

// An equatorial map is closed in longitude: a gap next to the seam on one
// side feathers the pixels on the other.
TEST(MapWeights, FeatheringWrapsAroundInLongitude)
{
    const map_grid g{360, 180, map_layout::equatorial, 1.0};
    std::vector<uint8_t> data(360 * 180, 1);
    for (int i = 0; i < 180; i++) data[i * 360 + 358] = 0;
    weight_rules rules;
    rules.max_emission = 90;
    std::vector<float> weight, plain;
    weight_scratch scratch;
    map_weights(g, 0, 0, data.data(), rules, weight, scratch);
    rules.feather = 1;
    map_weights(g, 0, 0, data.data(), rules, plain, scratch);
    const size_t p = 90 * 360 + 1;  // 3 pixels from column 358 across the seam
    EXPECT_NEAR(weight[p] / plain[p], 3 / 6.0, 1e-6);
}

map_raster flat_map(int width, int height, double level, int first_col, int end_col)
{
    map_raster f;
    f.width = width;
    f.height = height;
    f.depth = 16;
    f.rgb16.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int i = 0; i < height; i++)
        for (int j = first_col; j < end_col; j++)
            for (int c = 0; c < 3; c++)
                f.rgb16[(static_cast<size_t>(i) * width + j) * 3 + c] =
                    static_cast<uint16_t>(level * (1 + 0.1 * c) + 0.01 * j);
    return f;
}

// Weight 0.5 wherever the map has data.
row_weights_fn weights_where_data(const map_raster& f)
{
    return [&f](int row, float* out) {
        for (int j = 0; j < f.width; j++)
            out[j] = f.rgb16[3 * (static_cast<size_t>(row) * f.width + j)] != 0 ? 0.5f : 0.0f;
    };
}

// Three maps of one scene, each too bright by its own factor, overlapping in
// a chain; a fourth that overlaps none keeps gain 1.
TEST(Balance, GainsUndoBrightnessFactorsWithGeometricMeanOne)
{
    const double factor[3] = {1.25, 0.8, 1.1};
    const int starts[3][2] = {{0, 96}, {64, 160}, {128, 256}};
    std::vector<block_summary> summaries;
    for (int k = 0; k < 3; k++) {
        const map_raster f = flat_map(256, 64, 20000 * factor[k], starts[k][0], starts[k][1]);
        summaries.emplace_back();
        summarize_blocks(f, weights_where_data(f), summaries.back(), 2);
    }
    const map_raster alone = flat_map(256, 64, 30000, 0, 0);
    summaries.emplace_back();
    summarize_blocks(alone, weights_where_data(alone), summaries.back(), 1);

    const balance_fit fit = fit_gains(summaries, 1000);
    const double mean = std::cbrt(factor[0] * factor[1] * factor[2]);
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(fit.gains[k][c], mean / factor[k], 2e-3) << k << " " << c;
    for (int c = 0; c < 3; c++) EXPECT_NEAR(fit.gains[3][c], 1.0, 1e-6);
    EXPECT_EQ(fit.overlap[3], 0.0);
    EXPECT_GT(fit.overlap[1], fit.overlap[0]);  // the middle map overlaps both
}

}  // namespace
