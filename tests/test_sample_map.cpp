// A map read at any longitude and latitude: bilinear across the 0/360 seam,
// towards the poles, without darkening by neighbours that hold no data.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "map_layout.h"
#include "read_map_image.h"
#include "sample_map.h"

namespace
{

// An 8 x 4 equatorial map at 45 degrees a pixel: columns at west longitude
// 0 (column 0), 315, ..., 45 (column 7); rows at 90, 45, 0 and -45. The red
// channel of pixel (j, i) is 1000 (j + 1) + 100 i, green 7, blue 2 red.
map_raster small_map()
{
    map_raster m;
    m.width = 8;
    m.height = 4;
    m.depth = 16;
    m.rgb16.resize(8 * 4 * 3);
    m.data.assign(8 * 4, 1);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 8; j++) {
            const size_t k = (static_cast<size_t>(i) * 8 + j) * 3;
            m.rgb16[k] = static_cast<uint16_t>(1000 * (j + 1) + 100 * i);
            m.rgb16[k + 1] = 7;
            m.rgb16[k + 2] = static_cast<uint16_t>(2 * m.rgb16[k]);
        }
    }
    return m;
}

double red(int j, int i)
{
    return 1000 * (j + 1) + 100 * i;
}

void clear(map_raster& m, int j, int i)
{
    m.data[static_cast<size_t>(i) * m.width + j] = 0;
}

struct sample_case {
    const char* name;
    double lon, lat;
    bool data;
    double red;
};

TEST(SampleMap, EquatorialReadsBilinearlyAcrossTheSeamAndToThePoles)
{
    map_raster m = small_map();
    clear(m, 3, 2);  // lon 225, lat 0
    const map_grid g = make_map_grid(map_layout::equatorial, 45, 0);
    ASSERT_EQ(g.width, 8);
    ASSERT_EQ(g.height, 4);
    const map_reader r = make_map_reader(m, g);
    const double pole_fx = 8 - 123.0 / 45 - 5;
    double south_mean = 0;
    for (int j = 0; j < 8; j++) south_mean += red(j, 3) / 8;
    const sample_case cases[] = {
        {"a pixel centre", 315, 45, true, red(1, 1)},
        {"halfway along a row", 292.5, 0, true, (red(1, 2) + red(2, 2)) / 2},
        {"halfway down a column", 90, 22.5, true, (red(6, 1) + red(6, 2)) / 2},
        {"a quarter of the way in both", 303.75, 33.75, true,
         0.75 * 0.75 * red(1, 1) + 0.25 * 0.75 * red(2, 1) + 0.75 * 0.25 * red(1, 2) +
             0.25 * 0.25 * red(2, 2)},
        {"across the seam, near 0", 11.25, 0, true, 0.25 * red(7, 2) + 0.75 * red(0, 2)},
        {"across the seam, near 45", 33.75, 0, true, 0.75 * red(7, 2) + 0.25 * red(0, 2)},
        {"longitude 360 is 0", 360, -45, true, red(0, 3)},
        {"the north pole on row 0", 123, 90, true, red(5, 0) * (1 - pole_fx) + red(6, 0) * pole_fx},
        // Row 3 is 45 degrees short of the south pole: between it and the
        // pole the colour runs to the row's mean.
        {"halfway to the south pole", 90, -67.5, true, 0.5 * red(6, 3) + 0.5 * south_mean},
        {"the south pole from 0", 0, -90, true, south_mean},
        {"the south pole from 200", 200, -90, true, south_mean},
        // A neighbour without data is left out; the nearest decides.
        {"nearer a pixel with data", 190, 0, true, red(4, 2)},
        {"next to it, above", 225, 30, true, red(3, 1)},
        {"nearest the pixel without data", 230, 5, false, 0},
    };
    for (const sample_case& c : cases) {
        SCOPED_TRACE(c.name);
        double rgb[3] = {-1, -1, -1};
        ASSERT_EQ(sample_map(r, c.lon, c.lat, rgb), c.data);
        if (!c.data) continue;
        EXPECT_NEAR(rgb[0], c.red, 1e-6);
        EXPECT_NEAR(rgb[1], 7, 1e-9);
        EXPECT_NEAR(rgb[2], 2 * rgb[0], 1e-9);
    }
}

TEST(SampleMap, PolarMapHoldsThePoleAtItsCentreAndNothingOffItsSquare)
{
    // A 20 x 20 northern map from the pole to 70 degrees, one degree a pixel:
    // the colour is the pixel's distance from the pole, in tenths.
    const map_grid g = make_map_grid(map_layout::north, 1, 80);
    ASSERT_EQ(g.width, 20);
    map_raster m;
    m.width = m.height = 20;
    m.depth = 16;
    m.rgb16.resize(20 * 20 * 3);
    m.data.assign(20 * 20, 1);
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            for (int c = 0; c < 3; c++)
                m.rgb16[(static_cast<size_t>(i) * 20 + j) * 3 + c] =
                    static_cast<uint16_t>(std::lround(10 * std::hypot(j - 10, i - 10)));
    const map_reader r = make_map_reader(m, g);
    const sample_case cases[] = {
        {"the pole", 77, 90, true, 0},
        {"5 degrees down longitude 0 (right of the pole)", 0, 85, true, 50},
        {"5 degrees down longitude 90 (below)", 90, 85, true, 50},
        {"3.5 degrees down longitude 180", 180, 86.5, true, 35},
        {"off the square", 0, 79, false, 0},
        {"the other hemisphere", 0, -10, false, 0},
    };
    for (const sample_case& c : cases) {
        SCOPED_TRACE(c.name);
        double rgb[3];
        ASSERT_EQ(sample_map(r, c.lon, c.lat, rgb), c.data);
        if (c.data) {
            EXPECT_NEAR(rgb[0], c.red, 0.6);
        }
    }
}

// A map of one colour with holes: wherever the reading has data it is that
// colour exactly, however many of the neighbours hold none; and on a map of
// two levels it never leaves them.
TEST(SampleMap, NeighboursWithoutDataNeitherDarkenNorOvershoot)
{
    const map_grid g = make_map_grid(map_layout::equatorial, 5, 0);
    for (const bool two_levels : {false, true}) {
        map_raster m;
        m.width = g.width;
        m.height = g.height;
        m.depth = 8;
        m.rgb8.resize(static_cast<size_t>(g.width) * g.height * 3);
        m.data.resize(static_cast<size_t>(g.width) * g.height);
        std::mt19937 rng(5);
        for (size_t p = 0; p < m.data.size(); p++) {
            m.data[p] = rng() % 3 != 0;
            const uint8_t v = two_levels && rng() % 2 ? 200 : 40;
            for (int c = 0; c < 3; c++) m.rgb8[p * 3 + c] = m.data[p] ? v : 0;
        }
        const map_reader r = make_map_reader(m, g);
        std::uniform_real_distribution<double> lon(0, 360), lat(-90, 90);
        int with_data = 0;
        for (int k = 0; k < 20000; k++) {
            double rgb[3];
            if (!sample_map(r, lon(rng), lat(rng), rgb)) continue;
            with_data++;
            if (two_levels) {
                ASSERT_GE(rgb[0], 40 * 257 - 1e-9);
                ASSERT_LE(rgb[0], 200 * 257 + 1e-9);
            } else {
                ASSERT_NEAR(rgb[0], 40 * 257, 1e-9);
            }
        }
        EXPECT_GT(with_data, 10000);
    }
}

}  // namespace
