#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "cli.h"
#include "fixtures.h"
#include "project_equatorial.h"
#include "project_polar.h"
#include "reference.h"

namespace
{

// Image position of a surface point (latitude, west longitude in degrees) on
// a circular disk of radius r around (xq, yq), position angle 0: the forward
// orthographic view, written independently of the map code.
void disk_position(double lat, double lon, double cm, double b0_deg, double xq, double yq, double r,
                   double& x, double& y)
{
    const double d = M_PI / 180;
    const double b = lat * d, l = (cm - lon) * d, b0 = b0_deg * d;
    const double x3 = std::cos(b) * std::sin(l);
    const double y3 = std::cos(b0) * std::sin(b) + std::sin(b0) * std::cos(b) * std::cos(l);
    x = xq + r * x3;
    y = yq - r * y3;
}

std::vector<unsigned char> noise_raster(int w, int h, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    return make_raster(w, h, [&](int, int, int) { return static_cast<unsigned char>(byte(gen)); });
}

bool same_bytes(const rgb_image& a, const rgb_image& b)
{
    return a.width == b.width && a.height == b.height &&
           std::memcmp(rgb_raster(a), rgb_raster(b), static_cast<size_t>(a.width) * a.height * 3) ==
               0;
}

// A circular disk of radius r around (xq, yq), position angle 0, as the
// equatorial projection takes it.
equatorial_map_params round_disk(double cm, double b0, double delta, double gpp, double beta,
                                 double xq, double yq, double r)
{
    return {.cm = cm,
            .b0 = b0,
            .delta = delta,
            .gpp = gpp,
            .beta = beta,
            .xq = xq,
            .yq = yq,
            .posangle = 0,
            .ra = r,
            .rp = r};
}

}  // namespace

TEST(EquatorialPoint, SamplesWhereThePhaseExampleSays)
{
    // GPP 1, CM 0, B0 0, DELTA 90, disk of radius 100 around (100, 150).
    const equatorial_map_params v = round_disk(0, 0, half_pi, 1, 0, 100, 150, 100);
    struct {
        int row, col;
        double x, y;
    } cases[] = {
        {90, 0, 100, 150},     // longitude 360, latitude 0: the disk centre
        {30, 0, 100, 63.4},    // latitude +60: north is up
        {90, 60, 186.6, 150},  // 60 degrees of longitude less: towards the east limb
    };
    for (const auto& c : cases) {
        double x, y, cl;
        ASSERT_TRUE(reference_equatorial_point(v, 360, 180, c.row, c.col, x, y, cl));
        EXPECT_NEAR(x, c.x, 0.05) << c.row << "," << c.col;
        EXPECT_NEAR(y, c.y, 0.05) << c.row << "," << c.col;
    }
}

TEST(PolarPoint, SamplesWhereTheWorkedExampleSays)
{
    // North, CM 30, B0 -20, DELTA 80, GPP 0.5, S = 120, BETA 1, rp 100 around (300, 250).
    polar_map_params v = {.nflag = 1,
                          .cm = 30,
                          .b0 = -20 * deg_to_rad,
                          .delta = 80 * deg_to_rad,
                          .gpp = 0.5,
                          .beta = 1,
                          .xq = 300,
                          .yq = 250,
                          .posangle = 0,
                          .rp = 100};
    struct {
        double posangle;
        int row, col;
        double x, y, cl;
    } cases[] = {
        {0, 60, 60, 300.00, 156.03, 1.4903},   {0, 60, 80, 308.68, 162.60, 1.3531},
        {0, 80, 60, 284.96, 160.43, 1.4100},   {0.1, 60, 60, 290.62, 156.50, 1.4903},
        {0.1, 60, 80, 299.91, 162.17, 1.3531}, {0.1, 80, 60, 276.09, 162.38, 1.4100},
    };
    for (const auto& c : cases) {
        v.posangle = c.posangle;
        double x, y, cl;
        ASSERT_TRUE(reference_polar_point(v, 120, c.row, c.col, x, y, cl));
        EXPECT_NEAR(x, c.x, 0.006) << c.posangle << " " << c.row << "," << c.col;
        EXPECT_NEAR(y, c.y, 0.006) << c.posangle << " " << c.row << "," << c.col;
        EXPECT_NEAR(cl, c.cl, 0.00006);
    }
    // The same pixels of the southern map face away from the viewer.
    v.nflag = -1;
    v.posangle = 0;
    double x, y, cl;
    EXPECT_FALSE(reference_polar_point(v, 120, 60, 60, x, y, cl));
    EXPECT_FALSE(reference_polar_point(v, 120, 60, 80, x, y, cl));
    EXPECT_FALSE(reference_polar_point(v, 120, 80, 60, x, y, cl));
}

TEST(PolarPoint, LongitudeTurnsClockwiseInTheNorthAndCounterclockwiseInTheSouth)
{
    // S = 240, GPP 0.25: 40 pixels from the pole is latitude 80.
    const double cm = 45, r = 100, xq = 300, yq = 250;
    struct {
        int nflag;
        double b0_deg;
        int row, col;
        double lat, lon;
    } cases[] = {
        {1, -30, 120, 160, 80, 0},    {1, -30, 160, 120, 80, 90}, {1, -30, 120, 80, 80, 180},
        {1, -30, 80, 120, 80, 270},   {-1, 30, 120, 160, -80, 0}, {-1, 30, 80, 120, -80, 90},
        {-1, 30, 160, 120, -80, 270}, {1, -30, 120, 120, 90, 0},  {-1, 30, 120, 120, -90, 0},
    };
    for (const auto& c : cases) {
        const polar_map_params v = {.nflag = c.nflag,
                                    .cm = cm,
                                    .b0 = c.b0_deg * deg_to_rad,
                                    .delta = half_pi,
                                    .gpp = 0.25,
                                    .beta = 0,
                                    .xq = xq,
                                    .yq = yq,
                                    .posangle = 0,
                                    .rp = r};
        double x, y, cl, ex, ey;
        ASSERT_TRUE(reference_polar_point(v, 240, c.row, c.col, x, y, cl)) << c.row << "," << c.col;
        disk_position(c.lat, c.lon, cm, c.b0_deg, xq, yq, r, ex, ey);
        EXPECT_NEAR(x, ex, 0.001) << c.nflag << " " << c.row << "," << c.col;
        EXPECT_NEAR(y, ey, 0.001) << c.nflag << " " << c.row << "," << c.col;
    }
}

TEST(EquatorialProjection, MatchesThePixelByPixelFormulasByteForByte)
{
    // Random disks, some cut by the border so that the kept sample matters.
    std::mt19937 gen(20261224);
    std::uniform_real_distribution<double> u(0, 1);
    for (int trial = 0; trial < 12; trial++) {
        const int w = 60 + static_cast<int>(u(gen) * 140), h = 50 + static_cast<int>(u(gen) * 120);
        const std::vector<unsigned char> raster = noise_raster(w, h, trial);
        rgb_image img = store_from_raster(w, h, raster);
        const double gpps[] = {0.7, 1, 1.3, 2.5};
        const double gpp = gpps[trial % 4];
        equatorial_map_params v;
        v.cm = u(gen) * 360;
        v.b0 = (u(gen) * 180 - 90) * deg_to_rad;
        v.delta = u(gen) * half_pi;
        v.gpp = gpp;
        v.beta = u(gen) * 2;
        v.xq = u(gen) * w;
        v.yq = u(gen) * h;
        v.posangle = (u(gen) - 0.5) * 3;
        v.ra = 10 + u(gen) * w;
        v.rp = 10 + u(gen) * h;
        const int mw = equatorial_map_width(gpp), mh = equatorial_map_height(gpp);
        rgb_image ref = make_rgb_image(mw, mh);
        unsigned char rgb2[3] = {11, 22, 33};
        reference_equatorial(v, img, ref, rgb2);
        for (int threads : {1, 5}) {
            rgb_image ours = make_rgb_image(mw, mh);
            unsigned char rgb1[3] = {11, 22, 33};
            project_equatorial(v, img, ours, rgb1, threads);
            EXPECT_TRUE(same_bytes(ours, ref)) << "trial " << trial << ", " << threads;
            EXPECT_EQ(std::memcmp(rgb1, rgb2, 3), 0);
        }
    }
}

TEST(PolarProjection, MatchesThePixelByPixelFormulasByteForByte)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (int trial = 0; trial < 12; trial++) {
        const int w = 60 + static_cast<int>(u(gen) * 140), h = 50 + static_cast<int>(u(gen) * 120);
        const std::vector<unsigned char> raster = noise_raster(w, h, 100 + trial);
        rgb_image img = store_from_raster(w, h, raster);
        polar_map_params v;
        v.nflag = trial % 2 ? 1 : -1;
        v.cm = u(gen) * 360;
        v.b0 = (u(gen) * 180 - 90) * deg_to_rad;
        v.delta = u(gen) * half_pi;
        v.gpp = 0.3 + u(gen) * 2;
        v.beta = u(gen) * 2;
        v.xq = u(gen) * w;
        v.yq = u(gen) * h;
        v.posangle = (u(gen) - 0.5) * 3;
        v.rp = 10 + u(gen) * w;
        if (trial % 3 == 0) {
            // A disk well inside the image, where no pixel keeps an old sample.
            v.xq = w / 2.0 + u(gen);
            v.yq = h / 2.0 + u(gen);
            v.rp = 5 + u(gen) * (std::min(w, h) / 2.0 - 8);
        }
        const int size = 2 * polar_half_size(u(gen) * 60, v.gpp);
        rgb_image ref = make_rgb_image(size, size);
        unsigned char rgb2[3] = {5, 6, 7};
        reference_polar(v, img, ref, rgb2);
        for (int threads : {1, 5}) {
            rgb_image ours = make_rgb_image(size, size);
            unsigned char rgb1[3] = {5, 6, 7};
            project_polar(v, img, ours, rgb1, threads);
            EXPECT_TRUE(same_bytes(ours, ref)) << "trial " << trial << ", " << threads;
            EXPECT_EQ(std::memcmp(rgb1, rgb2, 3), 0);
        }
    }
}

// Disks cut by the frame's edge, DELTA 90: most rows of the map begin with
// pixels off the image, which repeat the last sample of a row above (or the
// one held before the map). Filled on threads, the maps are still the one
// pass's byte for byte.
TEST(ClassicProjections, KeepTheOnePassSampleAcrossRowsOnAnyNumberOfThreads)
{
    const int w = 200, h = 150;
    rgb_image img = store_from_raster(w, h, noise_raster(w, h, 99));
    auto reachable = [&](double x, double y) { return x > 0 && x < w - 1 && y > 0 && y < h - 1; };
    const struct {
        int nflag;  // 0 equatorial, else the polar map's hemisphere
        double gpp, b0_deg, xq, yq, r;
    } cases[] = {
        {0, 1, 10, 20, 75, 120},       // the western part of the disk off the left edge
        {0, 0.7, -20, 100, -40, 100},  // the northern part off the top, an odd row count
        {1, 0.5, -25, 10, 70, 90},     // polar, cut by the left edge
        {-1, 0.6, 25, 90, 140, 80},    // polar, cut by the bottom edge
    };
    for (const auto& c : cases) {
        const bool polar = c.nflag != 0;
        const equatorial_map_params ev =
            round_disk(40, c.b0_deg * deg_to_rad, half_pi, c.gpp, 0.7, c.xq, c.yq, c.r);
        const polar_map_params pv = {.nflag = c.nflag,
                                     .cm = 40,
                                     .b0 = c.b0_deg * deg_to_rad,
                                     .delta = half_pi,
                                     .gpp = c.gpp,
                                     .beta = 0.7,
                                     .xq = c.xq,
                                     .yq = c.yq,
                                     .posangle = 0.2,
                                     .rp = c.r};
        const int mw = polar ? 2 * polar_half_size(0, c.gpp) : equatorial_map_width(c.gpp);
        const int mh = polar ? mw : equatorial_map_height(c.gpp);

        // The case is one where it matters: count the mapped rows whose
        // first mapped pixel lies off the image.
        int mapped_rows = 0, rows_starting_off = 0;
        for (int i = 0; i < mh; i++)
            for (int j = 0; j < mw; j++) {
                double x, y, cl;
                const bool mapped = polar ? reference_polar_point(pv, mw, i, j, x, y, cl)
                                          : reference_equatorial_point(ev, mw, mh, i, j, x, y, cl);
                if (!mapped) continue;
                mapped_rows++;
                rows_starting_off += !reachable(x, y);
                break;
            }
        EXPECT_GT(rows_starting_off * 2, mapped_rows) << c.xq << "," << c.yq;

        rgb_image ref = make_rgb_image(mw, mh);
        unsigned char ref_rgb[3] = {201, 17, 90};
        if (polar)
            reference_polar(pv, img, ref, ref_rgb);
        else
            reference_equatorial(ev, img, ref, ref_rgb);
        for (int threads : {1, 2, 7, 32}) {
            rgb_image map = make_rgb_image(mw, mh);
            unsigned char rgb[3] = {201, 17, 90};
            // The rows handed on while the map is filled: in order, each
            // once, and already as the finished map holds them.
            std::string handed;
            int next = 0;
            const finished_rows keep = [&](int first, int end) {
                EXPECT_EQ(first, next);
                next = end;
                handed.append(reinterpret_cast<const char*>(map[first][0]),
                              static_cast<size_t>(end - first) * mw * 3);
            };
            if (polar)
                project_polar(pv, img, map, rgb, threads, keep);
            else
                project_equatorial(ev, img, map, rgb, threads, keep);
            EXPECT_TRUE(same_bytes(map, ref)) << c.xq << "," << c.yq << ", " << threads;
            EXPECT_EQ(std::memcmp(rgb, ref_rgb, 3), 0) << c.xq << "," << c.yq << ", " << threads;
            EXPECT_EQ(next, mh);
            EXPECT_TRUE(handed == std::string(reinterpret_cast<const char*>(rgb_raster(ref)),
                                              static_cast<size_t>(mw) * mh * 3))
                << c.xq << "," << c.yq << ", " << threads
                << ": a row handed on before it was final";
        }
    }
}

TEST(EquatorialProjection, MapsOnlyTheVisibleRange)
{
    const std::vector<unsigned char> white(400 * 300 * 3, 200);
    rgb_image img = store_from_raster(400, 300, white);
    auto mapped = [](const rgb_image& map, int i, int j) { return map[i][j][0] != 0; };

    // CM 90: the central meridian on column 270, mapped columns 181...359.
    {
        rgb_image map = make_rgb_image(360, 180);
        unsigned char rgb[3] = {0, 0, 0};
        project_equatorial(round_disk(90, 0, half_pi, 1, 0, 200, 150, 100), img, map, rgb, 1);
        for (int i = 0; i < 180; i++) {
            int first = -1, last = -1;
            for (int j = 0; j < 360; j++)
                if (mapped(map, i, j)) {
                    if (first < 0) first = j;
                    last = j;
                }
            if (first >= 0) {
                EXPECT_GE(first, 181) << "row " << i;
                EXPECT_LE(last, 359) << "row " << i;
            }
        }
        EXPECT_TRUE(mapped(map, 90, 181));
        EXPECT_TRUE(mapped(map, 90, 359));
    }
    // B0 +30: nothing above latitude +60, every column next to the south pole.
    {
        rgb_image map = make_rgb_image(360, 180);
        unsigned char rgb[3] = {0, 0, 0};
        project_equatorial(round_disk(0, 30 * deg_to_rad, half_pi, 1, 0, 200, 150, 100), img, map,
                           rgb, 1);
        for (int i = 0; i < 30; i++)
            for (int j = 0; j < 360; j++) EXPECT_FALSE(mapped(map, i, j)) << i << "," << j;
        for (int j = 0; j < 360; j++) EXPECT_TRUE(mapped(map, 178, j)) << j;
    }
    // DELTA 0 maps nothing.
    {
        rgb_image map = make_rgb_image(360, 180);
        unsigned char rgb[3] = {0, 0, 0};
        project_equatorial(round_disk(0, 0, 0, 1, 0, 200, 150, 100), img, map, rgb, 1);
        for (int i = 0; i < 180; i++)
            for (int j = 0; j < 360; j++) EXPECT_FALSE(mapped(map, i, j));
    }
}

TEST(EquatorialProjection, CorrectsLimbDarkeningAndClampsAt255)
{
    // A point where sqrt(1 - x3^2 - y3^2) = 0.5 with BETA 1 gets cl = 2 / 1.5.
    rgb_image img = make_rgb_image(400, 300);
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 400; x++) {
            img[y][x][0] = 100;
            img[y][x][1] = 200;
            img[y][x][2] = 0;
        }
    rgb_image map = make_rgb_image(360, 180);
    unsigned char rgb[3] = {0, 0, 0};
    project_equatorial(round_disk(0, 0, half_pi, 1, 1, 200, 150, 100), img, map, rgb, 1);
    // Row 90 is the equator; 60 degrees from CM the cosine is 0.5 (column 60).
    EXPECT_EQ(map[90][60][0], 133);  // 100 * 1.333 truncated
    EXPECT_EQ(map[90][60][1], 255);  // 266.7 clamped
    EXPECT_EQ(map[90][0][0], 100);   // the disk centre: cl = 1
}

TEST(PolarProjection, MarksThePoleGreenEvenWhenNothingIsMapped)
{
    rgb_image img = make_rgb_image(50, 50);
    for (int size : {2, 4, 120}) {
        rgb_image map = make_rgb_image(size, size);
        unsigned char rgb[3] = {0, 0, 0};
        project_polar({.nflag = 1,
                       .cm = 0,
                       .b0 = 0,
                       .delta = 0,
                       .gpp = 0.5,
                       .beta = 0,
                       .xq = 25,
                       .yq = 25,
                       .posangle = 0,
                       .rp = 20},
                      img, map, rgb, 1);
        int green = 0, other = 0;
        for (int i = 0; i < size; i++)
            for (int j = 0; j < size; j++) {
                const unsigned char* p = map[i][j];
                if (p[0] == 0 && p[1] == 255 && p[2] == 0)
                    green++;
                else if (p[0] || p[1] || p[2])
                    other++;
            }
        EXPECT_EQ(green, size >= 3 ? 5 : 0) << size;
        EXPECT_EQ(other, 0) << size;
        if (size >= 3) {
            const int c = size / 2;
            EXPECT_EQ(map[c][c][1], 255);
            EXPECT_EQ(map[c - 1][c][1], 255);
            EXPECT_EQ(map[c][c + 1][1], 255);
        }
    }
}

// An image whose red channel is x - x0 and green channel y - y0: a bilinear
// sample shows where it was taken.
rgb_image gradient_image(int w, int h, int x0, int y0)
{
    return store_from_raster(
        w, h, make_raster(w, h, [&](int x, int y, int c) -> unsigned char {
            return static_cast<unsigned char>(c == 0 ? x - x0 : c == 1 ? y - y0 : 0);
        }));
}

TEST(EquatorialProjection, SamplesThePhaseExamplePositions)
{
    rgb_image img = gradient_image(256, 256, 0, 0);
    rgb_image map = make_rgb_image(360, 180);
    unsigned char rgb[3] = {0, 0, 0};
    project_equatorial(round_disk(0, 0, half_pi, 1, 0, 100, 150, 100), img, map, rgb, 1);
    EXPECT_EQ(map[90][0][0], 100);  // (100, 150)
    EXPECT_EQ(map[90][0][1], 150);
    EXPECT_EQ(map[30][0][0], 100);  // (100, 63.4)
    EXPECT_EQ(map[30][0][1], 63);
    EXPECT_EQ(map[90][60][0], 187);  // (186.6, 150)
    EXPECT_EQ(map[90][60][1], 150);
}

TEST(PolarProjection, SamplesTheWorkedExamplePositions)
{
    // Red is x - 200, green y - 100 around the positions of the example. (The
    // centre pixel itself carries the pole mark in the finished map.)
    rgb_image img = gradient_image(420, 350, 200, 100);
    struct {
        double posangle;
        int row, col;
        double x, y, cl;
    } cases[] = {
        {0, 60, 80, 308.68, 162.60, 1.3531},
        {0, 80, 60, 284.96, 160.43, 1.4100},
        {0.1, 60, 80, 299.91, 162.17, 1.3531},
        {0.1, 80, 60, 276.09, 162.38, 1.4100},
    };
    for (const auto& c : cases) {
        rgb_image map = make_rgb_image(120, 120);
        unsigned char rgb[3] = {0, 0, 0};
        project_polar({.nflag = 1,
                       .cm = 30,
                       .b0 = -20 * deg_to_rad,
                       .delta = 80 * deg_to_rad,
                       .gpp = 0.5,
                       .beta = 1,
                       .xq = 300,
                       .yq = 250,
                       .posangle = c.posangle,
                       .rp = 100},
                      img, map, rgb, 1);
        // The sample rounds to the nearest whole value, then cl scales it.
        EXPECT_NEAR(map[c.row][c.col][0], c.cl * std::floor(c.x - 200 + 0.5), 1.0)
            << c.row << "," << c.col;
        EXPECT_NEAR(map[c.row][c.col][1], c.cl * std::floor(c.y - 100 + 0.5), 1.0)
            << c.row << "," << c.col;
    }
}
