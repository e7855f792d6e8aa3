#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "fixtures.h"
#include "raster_memory.h"
#include "rgb_image.h"

TEST(Rounding, TruncatesTowardZeroAndCeilIsAlwaysPlusOne)
{
    struct {
        double x;
        int floor;
        int ceil;
        double frac;
    } cases[] = {
        {2.7, 2, 3, 0.7},   {-1.5, -1, 0, -0.5},    {2.2, 2, 3, 0.2}, {3.0, 3, 4, 0.0},
        {2.75, 2, 3, 0.75}, {-2.75, -2, -1, -0.75}, {0.0, 0, 1, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sampling::truncate_to_int(c.x), c.floor) << c.x;
        EXPECT_EQ(sampling::truncate_to_int_plus_one(c.x), c.ceil) << c.x;
        EXPECT_NEAR(sampling::frac(c.x), c.frac, 1e-15) << c.x;
    }
    EXPECT_EQ(sampling::frac(3.0), 0.0);
    EXPECT_EQ(sampling::frac(2.75), 0.75);
    EXPECT_EQ(sampling::frac(-2.75), -0.75);
}

TEST(Rounding, SaturatesOutsideTheIntRange)
{
    EXPECT_EQ(sampling::truncate_to_int(1e300), INT_MAX);
    EXPECT_EQ(sampling::truncate_to_int(-1e300), INT_MIN);
    EXPECT_EQ(sampling::truncate_to_int_plus_one(1e300), INT_MAX);
}

TEST(RgbImage, CreatesZeroFilledRowsAndRejectsEmptyOrOverflowingSizes)
{
    rgb_image img = make_rgb_image(2, 3);
    ASSERT_TRUE(img);
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.height, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 2; x++)
            for (int c = 0; c < 3; c++) EXPECT_EQ(img[y][x][c], 0);
    // One contiguous raster, rows in order.
    EXPECT_EQ(&img[1][0][0], &img[0][0][0] + 6);
    EXPECT_EQ(&img[2][1][2], rgb_raster(img) + 17);

    EXPECT_FALSE(make_rgb_image(0, 3));
    EXPECT_FALSE(make_rgb_image(3, 0));
    EXPECT_FALSE(make_rgb_image(-1, 3));
    EXPECT_FALSE(make_rgb_image(INT_MAX, INT_MAX));  // ~1.4e19 bytes
    EXPECT_EQ(make_rgb_image(-1, 3).width, 0);

    // A move hands the pixels over and leaves the source empty.
    unsigned char* raster = rgb_raster(img);
    rgb_image moved = std::move(img);
    EXPECT_EQ(rgb_raster(moved), raster);
    EXPECT_EQ(moved.width, 2);
    EXPECT_FALSE(img);
    EXPECT_EQ(img.width, 0);
}

// Maps rely on starting black: a store, or a raster vector, made where a
// dirtied one of the same size was just released is zero all the same, at
// sizes on both sides of the huge-page threshold.
TEST(RasterMemory, StartsAtZeroWhereDirtyMemoryWasJustReleased)
{
    const struct {
        int w, h;
    } sizes[] = {{5, 7}, {400, 500}, {1000, 699}, {1000, 700}, {3000, 2000}};
    for (const auto& s : sizes) {
        const size_t bytes = static_cast<size_t>(s.w) * s.h * 3;
        for (int round = 0; round < 2; round++) {
            rgb_image img = make_rgb_image(s.w, s.h);
            ASSERT_TRUE(img);
            const unsigned char* p = rgb_raster(img);
            size_t nonzero = 0;
            for (size_t k = 0; k < bytes; k++) nonzero += p[k] != 0;
            EXPECT_EQ(nonzero, 0u) << s.w << " x " << s.h;
            if (bytes >= raster_huge_page) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % raster_huge_page, 0u);
            }
            std::memset(rgb_raster(img), 0xab, bytes);
        }
        for (int round = 0; round < 2; round++) {
            raster_vector<uint16_t> v;
            v.resize(bytes);
            EXPECT_EQ(std::count(v.begin(), v.end(), 0), static_cast<long>(bytes));
            std::fill(v.begin(), v.end(), 0xabcd);
        }
    }
}

TEST(Sampler, InterpolatesWithTheRightWeightsAndRoundsHalfUp)
{
    // Channel 0 of a 4 x 4 store: 0 at [1][1], 100 at [1][2], 200 at [2][1], 40 at [2][2].
    std::vector<unsigned char> raster(4 * 4 * 3, 0);
    auto at = [&](int y, int x) -> unsigned char& { return raster[(y * 4 + x) * 3]; };
    at(1, 1) = 0;
    at(1, 2) = 100;
    at(2, 1) = 200;
    at(2, 2) = 40;
    rgb_image img = store_from_raster(4, 4, raster);

    unsigned char rgb[3] = {7, 7, 7};
    ASSERT_TRUE(bilin_intp(img, 1.25, 1.5, rgb));
    EXPECT_EQ(rgb[0], 93);  // 0 + 12.5 + 75 + 5 = 92.5; swapped weights would give 68
    EXPECT_EQ(rgb[1], 0);

    // 0 | 255 over 0 | 255 at the centre of the four: 127.5 rounds to 128.
    img[0][0][1] = 0;
    img[0][1][1] = 255;
    img[1][0][1] = 0;
    img[1][1][1] = 255;
    ASSERT_TRUE(bilin_intp(img, 0.5, 0.5, rgb));
    EXPECT_EQ(rgb[1], 128);

    // An integer position is that pixel exactly.
    img[2][3][2] = 0;
    img[2][2][2] = 77;
    ASSERT_TRUE(bilin_intp(img, 2, 2, rgb));
    EXPECT_EQ(rgb[2], 77);
}

TEST(Sampler, LeavesTheBufferAloneOutsideTheOpenInterior)
{
    rgb_image img = make_rgb_image(5, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) img[y][x][0] = 200;
    const double outside[][2] = {{0, 1}, {1, 0}, {4, 1}, {1, 3}, {-0.5, 1}, {1, -2}, {4.5, 1}};
    for (const auto& p : outside) {
        unsigned char rgb[3] = {1, 2, 3};
        EXPECT_FALSE(bilin_intp(img, p[0], p[1], rgb)) << p[0] << "," << p[1];
        EXPECT_EQ(rgb[0], 1);
        EXPECT_EQ(rgb[2], 3);
    }

    // A store one pixel wide is never sampled; two wide only for 0 < x < 1.
    rgb_image thin = make_rgb_image(1, 5);
    unsigned char rgb[3] = {9, 9, 9};
    EXPECT_FALSE(bilin_intp(thin, 0, 2, rgb));
    EXPECT_FALSE(bilin_intp(thin, 0.5, 2, rgb));
    rgb_image two = make_rgb_image(2, 5);
    EXPECT_TRUE(bilin_intp(two, 0.5, 2, rgb));
    EXPECT_FALSE(bilin_intp(two, 1, 2, rgb));
}
