#include <gtest/gtest.h>

#include <cmath>

#include "bright_centroid.h"
#include "brightness.h"
#include "cli.h"
#include "disk_geometry.h"
#include "fixtures.h"
#include "polar_axis_walk.h"

TEST(Brightness, IsStrictlyAboveTheThresholdOnTheChannelMean)
{
    struct {
        unsigned char r, g, b;
        double ithr;
        bool bright;
    } cases[] = {
        {100, 100, 100, 100, false}, {100, 100, 101, 100, true}, {20, 20, 21, 20.5, false},
        {20, 21, 21, 20.5, true},    {0, 0, 0, 0, false},        {0, 0, 1, 0, true},
        {255, 255, 255, 255, false},
    };
    for (const auto& c : cases) {
        const unsigned char rgb[3] = {c.r, c.g, c.b};
        EXPECT_EQ(brightness::is_bright(rgb, c.ithr), c.bright)
            << int(c.r) << " " << int(c.g) << " " << int(c.b) << " / " << c.ithr;
    }
}

TEST(Segmentation, CentroidIsTheMeanPositionOfBrightPixels)
{
    // 25 rows: two bands of rows, counted apart when there are threads.
    for (int threads : {1, 3}) {
        rgb_image img = make_rgb_image(12, 25);
        double xq = -1, yq = -1;
        EXPECT_FALSE(bright_centroid(img, 0, xq, yq, threads));  // black is never bright

        img[20][10][1] = 1;
        ASSERT_TRUE(bright_centroid(img, 0, xq, yq, threads));
        EXPECT_EQ(xq, 10.0);
        EXPECT_EQ(yq, 20.0);

        img[20][10][1] = 0;
        img[0][0][0] = 200;  // border pixels count too
        img[1][3][2] = 200;
        img[5][5][0] = 150;  // sum 150: intensity 50, not above 50
        img[24][11][0] = 255;
        ASSERT_TRUE(bright_centroid(img, 50, xq, yq, threads));
        EXPECT_EQ(xq, 14 * (1 / 3.0));  // the sums times the reciprocal of the count
        EXPECT_EQ(yq, 25 * (1 / 3.0));
        EXPECT_FALSE(bright_centroid(img, 255, xq, yq, threads));
    }
}

TEST(EastWestGeometry, OrdersAndChecksTheLimbPoints)
{
    double xlo = 50, ylo = 7, xlw = 150, ylw = 9;
    order_limb_points(xlo, ylo, xlw, ylw);
    EXPECT_EQ(xlo, 150);
    EXPECT_EQ(ylo, 9);
    EXPECT_EQ(xlw, 50);
    EXPECT_EQ(ylw, 7);
    EXPECT_TRUE(limb_points_valid(100, 150, 50));
    EXPECT_FALSE(limb_points_valid(150, 150, 50));  // centroid on a limb point's x
    EXPECT_FALSE(limb_points_valid(49, 150, 50));   // outside the interval
    EXPECT_FALSE(limb_points_valid(149.99995, 150, 50));
    EXPECT_TRUE(limb_points_valid(149.9998, 150, 50));

    // Points 100 pixels east and west, 10 up on the east: atan(0.1) = 5.7 degrees.
    EXPECT_NEAR(eastwest_posangle(200, 100, 300, 90, 100, 110) * rad_to_deg, 5.7106, 1e-4);
    EXPECT_EQ(eastwest_posangle(200, 100, 300, 100, 100, 100), 0.0);
}

TEST(EastWestGeometry, MeasuresTheRadiiOfAUniformDisk)
{
    struct {
        int w, h;
        double xc, yc, r;
    } disks[] = {
        {300, 240, 150.3, 120.7, 80}, {1400, 1400, 700, 700, 600},  // no 400-pixel limit
    };
    for (const auto& d : disks) {
        rgb_image img = store_from_raster(d.w, d.h, disk_raster(d.w, d.h, d.xc, d.yc, d.r, 180));
        unsigned char rgb[3] = {0, 0, 0};
        disk_radii disk;
        ASSERT_TRUE(measure_radii(img, d.xc, d.yc, 40, rgb, disk));
        EXPECT_EQ(disk.ra, disk.rp);  // within two percent: taken as round
        EXPECT_NEAR(disk.ra, d.r, 1.0);
    }
}

TEST(EastWestGeometry, KeepsTwoRadiiThatDifferByTwoPercentOrMore)
{
    // An ellipse 100 wide (semi-axis) and 90 high.
    rgb_image img =
        store_from_raster(300, 300, make_raster(300, 300, [](int x, int y, int) {
                              const double dx = (x - 150) / 100.0, dy = (y - 150) / 90.0;
                              return static_cast<unsigned char>(dx * dx + dy * dy < 1 ? 200 : 0);
                          }));
    unsigned char rgb[3] = {0, 0, 0};
    disk_radii disk;
    ASSERT_TRUE(measure_radii(img, 150, 150, 40, rgb, disk));
    EXPECT_NEAR(disk.ra, 100, 1.0);
    EXPECT_NEAR(disk.rp, 90, 1.0);
}

TEST(EastWestGeometry, FailsOnADiskCutByTheBorder)
{
    rgb_image img = store_from_raster(200, 200, disk_raster(200, 200, 100, 100, 120, 180));
    unsigned char rgb[3] = {0, 0, 0};
    disk_radii disk;
    EXPECT_FALSE(measure_radii(img, 100, 100, 40, rgb, disk));
}

TEST(EastWestGeometry, OppositeWalksMustAgreeWithinFivePercentAndAPixel)
{
    struct {
        double rh[4];
        bool agree;
    } cases[] = {
        {{100, 80, 100, 80}, true},
        {{100, 80, 106, 80}, true},     // 6 against 0.025 * 206 + 1 = 6.15
        {{106, 80, 100, 80}, true},     // either side
        {{100, 80, 106.2, 80}, false},  // 6.2 against 6.155
        {{100, 80, 100, 86}, false},    // on the shorter axis 6 is past 0.025 * 166 + 1
        {{80, 100, 80, 106.2}, false},  // the polar axis alike
        {{3, 3, 4, 3}, true},           // a small disk: the pixel counts most
        {{3, 3, 4.3, 3}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opposite_walks_agree(c.rh), c.agree)
            << c.rh[0] << " " << c.rh[1] << " " << c.rh[2] << " " << c.rh[3];
}

TEST(EastWestGeometry, WalkStoppedByADarkSpotIsNoLimb)
{
    // A disk of radius 80 around (150, 120) with a spot 7 pixels across, 40
    // pixels out on one axis: the walk that way stops at the spot.
    struct {
        int x0, y0;
    } spots[] = {{187, 117}, {147, 77}, {107, 117}, {147, 157}};
    for (const auto& spot : spots) {
        rgb_image img =
            store_from_raster(300, 240, make_raster(300, 240, [&](int x, int y, int) {
                                  const double dx = x - 150, dy = y - 120;
                                  const bool in_spot = x >= spot.x0 && x < spot.x0 + 7 &&
                                                       y >= spot.y0 && y < spot.y0 + 7;
                                  return static_cast<unsigned char>(
                                      dx * dx + dy * dy < 80 * 80 && !in_spot ? 180 : 0);
                              }));
        unsigned char rgb[3] = {0, 0, 0};
        disk_radii disk;
        EXPECT_FALSE(measure_radii(img, 150, 120, 40, rgb, disk)) << spot.x0 << "," << spot.y0;
    }
}

TEST(EastWestGeometry, CleanDiskPassesUpToTheLimitFromOffCentre)
{
    // Radius 100: opposite walks may differ by 0.025 * 200 + 1 = 6 pixels,
    // a centroid 3 pixels off the centre along one axis.
    rgb_image img = store_from_raster(400, 400, disk_raster(400, 400, 200, 200, 100, 180));
    struct {
        double dx, dy;
        bool measured;
    } cases[] = {
        {2.8, 0, true},  {-2.8, 0, true},  {0, 2.8, true},  {0, -2.8, true},
        {3.2, 0, false}, {-3.2, 0, false}, {0, 3.2, false}, {0, -3.2, false},
    };
    for (const auto& c : cases) {
        unsigned char rgb[3] = {0, 0, 0};
        disk_radii disk;
        EXPECT_EQ(measure_radii(img, 200 + c.dx, 200 + c.dy, 40, rgb, disk), c.measured)
            << c.dx << "," << c.dy;
        if (c.measured) {
            EXPECT_NEAR(disk.ra, 100, 0.6);
        }
    }
}

TEST(PolarAxis, AngleFromTheTwoLimbPoints)
{
    EXPECT_EQ(polar_axis_angle(100, 50, 100, 250), 0.0);
    EXPECT_NEAR(polar_axis_angle(100, 50, 150, 250) * rad_to_deg, 14.036, 1e-3);
    EXPECT_EQ(polar_axis_angle(100, 50, 150, 250), polar_axis_angle(150, 250, 100, 50));
    EXPECT_NEAR(polar_axis_angle(110, 50, 90, 250) * rad_to_deg, -5.71, 1e-2);
    // Level points: the limit of the arctangent, no division by zero.
    EXPECT_EQ(polar_axis_angle(10, 50, 90, 50), 1.5707963267948966);
    EXPECT_EQ(polar_axis_angle(90, 50, 10, 50), -1.5707963267948966);
}

TEST(LimbWalk, FindsTheLimbBothWaysAlongThePolarAxis)
{
    rgb_image img = store_from_raster(200, 300, disk_raster(200, 300, 100, 150, 80, 200));
    unsigned char rgb[3] = {0, 0, 0};
    polar_walk walk;
    ASSERT_TRUE(walk_polar_axis(img, 100, 150, 0, 40, rgb, walk));
    EXPECT_NEAR(walk.rp, 80, 0.6);
    EXPECT_NEAR(walk.xq, 100, 1e-6);
    EXPECT_NEAR(walk.yq, 150, 0.1);

    // Started off centre along the axis, it still finds the same two limbs.
    polar_walk off;
    ASSERT_TRUE(walk_polar_axis(img, 100, 120, 0, 40, rgb, off));
    EXPECT_NEAR(off.rp, walk.rp, 0.11);
    EXPECT_NEAR(off.yq, walk.yq, 0.11);

    // A dark start ends each walk after one step.
    polar_walk dark;
    ASSERT_TRUE(walk_polar_axis(img, 10, 10, 0.3, 40, rgb, dark));
    EXPECT_EQ(dark.rp, 0.1);
    EXPECT_NEAR(dark.xq, 10, 1e-9);
    EXPECT_NEAR(dark.yq, 10, 1e-9);

    // A disk cut by the border on the axis: no limb.
    rgb_image cut = store_from_raster(200, 300, disk_raster(200, 300, 100, 60, 80, 200));
    EXPECT_FALSE(walk_polar_axis(cut, 100, 60, 0, 40, rgb, walk));
}
