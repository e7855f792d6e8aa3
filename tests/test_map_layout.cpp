// Map layouts: a map pixel to its longitude and latitude and back, as
// tables of input, expected output and round trip.

#include <gtest/gtest.h>

#include <cmath>

#include "map_layout.h"

namespace
{

struct layout_case {
    map_layout layout;
    double gpp, min_lat;
    double x, y;      // map position
    double lon, lat;  // what it stands for
};

// Equatorial: column j at longitude (W - j) GPP, row i at (H/2 - i) GPP.
// Polar: the pole at (W/2, W/2); north: 0 right, 90 below, 180 left, 270
// above; south mirrored, 90 above.
const layout_case cases[] = {
    {map_layout::equatorial, 1, 0, 0, 0, 0, 90},
    {map_layout::equatorial, 1, 0, 90, 90, 270, 0},
    {map_layout::equatorial, 1, 0, 359, 179, 1, -89},
    {map_layout::equatorial, 0.5, 0, 240.5, 100, 239.75, 40},
    {map_layout::equatorial, 0.25, 0, 1439, 360, 0.25, 0},
    {map_layout::north, 0.5, 45, 90, 90, 0, 90},
    {map_layout::north, 0.5, 45, 110, 90, 0, 80},
    {map_layout::north, 0.5, 45, 90, 110, 90, 80},
    {map_layout::north, 0.5, 45, 70, 90, 180, 80},
    {map_layout::north, 0.5, 45, 90, 70, 270, 80},
    {map_layout::south, 0.5, 45, 110, 90, 0, -80},
    {map_layout::south, 0.5, 45, 90, 70, 90, -80},
    {map_layout::south, 0.5, 45, 90, 110, 270, -80},
    {map_layout::south, 1, 0, 90 + 30, 90 + 40, 360 - 53.13010235415598, -40},
};

TEST(MapLayout, PixelsStandForTheirLongitudeAndLatitude)
{
    for (const layout_case& c : cases) {
        const map_grid g = make_map_grid(c.layout, c.gpp, c.min_lat);
        double lon = -1, lat = -1;
        ASSERT_TRUE(map_to_lonlat(g, c.x, c.y, lon, lat)) << c.x << "," << c.y;
        EXPECT_NEAR(lon, c.lon, 1e-9) << layout_name(c.layout) << " " << c.x << "," << c.y;
        EXPECT_NEAR(lat, c.lat, 1e-9) << layout_name(c.layout) << " " << c.x << "," << c.y;
        double x = -1, y = -1;
        ASSERT_TRUE(lonlat_to_map(g, c.lon, c.lat, x, y));
        EXPECT_NEAR(x, c.x, 1e-9) << layout_name(c.layout) << " " << c.lon << "," << c.lat;
        EXPECT_NEAR(y, c.y, 1e-9) << layout_name(c.layout) << " " << c.lon << "," << c.lat;
    }
}

TEST(MapLayout, SizesOfTheGrids)
{
    EXPECT_EQ(make_map_grid(map_layout::equatorial, 0.5, 0).width, 720);
    EXPECT_EQ(make_map_grid(map_layout::equatorial, 0.5, 0).height, 360);
    EXPECT_EQ(make_map_grid(map_layout::equatorial, 0.7, 0).width, 514);  // 514.29 truncated
    EXPECT_EQ(make_map_grid(map_layout::north, 0.2, 40).width, 500);
    EXPECT_EQ(make_map_grid(map_layout::south, 0.2, 40).height, 500);
}

// Every pixel of each grid survives the round trip pixel -> (lon, lat) ->
// pixel, the equatorial map across its 0/360 seam as well.
TEST(MapLayout, RoundTripOverWholeGrids)
{
    for (const map_layout layout : {map_layout::equatorial, map_layout::north, map_layout::south}) {
        const map_grid g = make_map_grid(layout, 1.5, 10);
        double worst = 0;
        for (int i = 0; i < g.height; i++)
            for (int j = 0; j < g.width; j++)
                for (const double f : {0.0, 0.25, -0.4}) {
                    double lon, lat, x, y;
                    if (!map_to_lonlat(g, j + f, i - f, lon, lat)) continue;
                    ASSERT_TRUE(lonlat_to_map(g, lon, lat, x, y));
                    double dx = std::fabs(x - (j + f));
                    if (layout == map_layout::equatorial) dx = std::fmin(dx, g.width - dx);
                    // At the pole itself every longitude is the same place.
                    if (layout != map_layout::equatorial && std::fabs(std::fabs(lat) - 90) < 1e-12)
                        continue;
                    worst = std::fmax(worst, std::fmax(dx, std::fabs(y - (i - f))));
                }
        EXPECT_LT(worst, 1e-9) << layout_name(layout);
    }
}

TEST(MapLayout, LongitudesComeInto0To360WithoutANegativeZero)
{
    for (const double lon : {-0.0, 0.0, 360.0, -360.0, 720.0}) {
        EXPECT_EQ(longitude_0_360(lon), 0.0) << lon;
        EXPECT_FALSE(std::signbit(longitude_0_360(lon))) << lon;
    }
    EXPECT_EQ(longitude_0_360(-90), 270);
    EXPECT_EQ(longitude_0_360(450), 90);
    EXPECT_LT(longitude_0_360(-1e-17), 360.0);
}

TEST(MapLayout, NamesReadBackAndOthersAreRefused)
{
    for (const map_layout layout : {map_layout::equatorial, map_layout::north, map_layout::south})
        EXPECT_EQ(layout_from_name(layout_name(layout)), layout);
    EXPECT_FALSE(layout_from_name("polar"));
    EXPECT_FALSE(layout_from_name("North"));
    EXPECT_FALSE(layout_from_name(""));
}

TEST(MapLayout, PolarCornerBeyondTheOtherPoleIsNoPoint)
{
    const map_grid g = make_map_grid(map_layout::north, 1, -90);  // reaches the south pole
    double lon, lat;
    EXPECT_TRUE(map_to_lonlat(g, g.width / 2 + 180, g.width / 2, lon, lat));
    EXPECT_NEAR(lat, -90, 1e-12);
    EXPECT_FALSE(map_to_lonlat(g, 0, 0, lon, lat));
}

}  // namespace
