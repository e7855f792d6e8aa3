// Tests of the synthetic-disk renderer: texture, geometry, raster and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "render.h"

namespace
{

using render::deg;

double lon_difference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

double max_channel_difference(const double a[3], const double b[3])
{
    double m = 0.0;
    for (int c = 0; c < 3; ++c) m = std::max(m, std::fabs(a[c] - b[c]));
    return m;
}

const unsigned char* pixel_at(const std::vector<unsigned char>& rgb, const render::disk_scene& s,
                              int x, int y)
{
    return rgb.data() + (static_cast<std::size_t>(y) * s.width + x) * 3;
}

// The projection as the mapping programs define it: a surface point to its
// offset from the disk centre on the image and its z3.
struct projected {
    double dx, dy, z3;
};

projected project(double lat_deg, double lon_deg, const render::disk_scene& s)
{
    const double bm = lat_deg * deg, dl3 = (s.cm_deg - lon_deg) * deg, b0 = s.b0_deg * deg;
    const double pa = s.posangle_deg * deg;
    const double x3 = std::cos(bm) * std::sin(dl3);
    const double y3 = std::cos(b0) * std::sin(bm) + std::sin(b0) * std::cos(bm) * std::cos(dl3);
    const double z3 = std::cos(b0) * std::cos(bm) * std::cos(dl3) - std::sin(b0) * std::sin(bm);
    const double x4 = s.ra * x3, y4 = s.rp * y3;
    return {x4 * std::cos(pa) - y4 * std::sin(pa), -x4 * std::sin(pa) - y4 * std::cos(pa), z3};
}

TEST(Texture, StaysWithinItsRangeEverywhere)
{
    double lo = 255.0, hi = 0.0;
    for (double lat = -90.0; lat <= 90.0; lat += 0.25) {
        for (double lon = 0.0; lon < 360.0; lon += 0.25) {
            double rgb[3];
            render::texture_rgb(lat, lon, rgb);
            for (double v : rgb) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
    EXPECT_GE(lo, 60.0);
    EXPECT_LE(hi, 230.0);
}

// The red oval must not look like its mirror images, or a map with east and
// west, north and south, or the sign of B0 swapped would pass a comparison.
TEST(Texture, RedOvalDiffersFromItsMirrorImages)
{
    double oval[3];
    render::texture_rgb(render::red_oval_lat, render::red_oval_lon, oval);
    const double mirrors[][2] = {
        {-render::red_oval_lat, render::red_oval_lon},  // north and south swapped
        {render::red_oval_lat,
         2.0 * 20.0 - render::red_oval_lon},  // east and west swapped about CM 20
        {render::red_oval_lat + 2.0 * 10.0,
         render::red_oval_lon},  // B0 = 10 taken with the wrong sign
    };
    for (const auto& m : mirrors) {
        double rgb[3];
        render::texture_rgb(m[0], m[1], rgb);
        EXPECT_GT(max_channel_difference(oval, rgb), 30.0) << "lat " << m[0] << " lon " << m[1];
    }
}

TEST(Texture, PolarCapsVaryWithLongitudeAndAreSmoothAtThePoles)
{
    for (double pole : {90.0, -90.0}) {
        double at_pole[3];
        render::texture_rgb(pole, 0.0, at_pole);
        double lo = 255.0, hi = 0.0;
        for (double lon = 0.0; lon < 360.0; lon += 5.0) {
            double ring[3], near[3];
            render::texture_rgb(pole * (80.0 / 90.0), lon, ring);
            lo = std::min(lo, ring[1]);
            hi = std::max(hi, ring[1]);
            render::texture_rgb(pole * (89.999 / 90.0), lon, near);
            EXPECT_LT(max_channel_difference(near, at_pole), 0.1)
                << "pole " << pole << " lon " << lon;
        }
        EXPECT_GT(hi - lo, 20.0) << "pole " << pole;
    }
    double north[3], south[3];
    render::texture_rgb(90.0, 0.0, north);
    render::texture_rgb(-90.0, 0.0, south);
    EXPECT_GT(max_channel_difference(north, south), 10.0);
}

TEST(Geometry, SurfaceToImageAndBackRoundTrips)
{
    struct round_trip {
        double lat, lon, cm, b0, pa, ra, rp;
    };
    const round_trip cases[] = {
        {0.0, 0.0, 0.0, 0.0, 0.0, 200.0, 200.0},
        {-22.0, 60.0, 20.0, 10.0, 0.0, 200.0, 190.0},
        {35.0, 350.0, 10.0, -25.0, 135.0, 150.0, 140.0},  // across longitude 0
        {10.0, 359.9, 5.0, 3.0, 300.0, 300.0, 280.0},
        {-70.0, 180.0, 200.0, 26.0, -40.0, 80.0, 75.0},
        {85.0, 100.0, 90.0, -26.0, 10.0, 500.0, 470.0},
    };
    for (const round_trip& c : cases) {
        render::disk_scene s;
        s.xc = 321.25;
        s.yc = 207.75;
        s.ra = c.ra;
        s.rp = c.rp;
        s.cm_deg = c.cm;
        s.b0_deg = c.b0;
        s.posangle_deg = c.pa;
        const render::scene_trig v = render::make_scene_trig(s);
        const render::view_point fwd = render::view_from_surface(c.lat, c.lon, v);
        ASSERT_GT(fwd.z3, 0.0) << "case lat " << c.lat << " lon " << c.lon << " is not visible";
        const render::image_point img = render::image_from_view(fwd, v);
        render::view_point back;
        ASSERT_TRUE(render::view_from_image(img.x, img.y, v, back));
        EXPECT_NEAR(back.z3, fwd.z3, 1e-9);
        const render::surface_point sp = render::surface_from_view(back, v);
        EXPECT_NEAR(sp.lat_deg, c.lat, 1e-8) << "lon " << c.lon;
        EXPECT_NEAR(lon_difference(sp.west_lon_deg, c.lon), 0.0, 1e-8) << "lat " << c.lat;
        EXPECT_GE(sp.west_lon_deg, 0.0);
        EXPECT_LT(sp.west_lon_deg, 360.0);
    }
}

TEST(Geometry, NorthPoleIsVisibleAboveTheCentreForNegativeB0)
{
    render::disk_scene s;
    s.posangle_deg = 0.0;
    for (double b0 : {-20.0, 20.0}) {
        s.b0_deg = b0;
        const render::scene_trig v = render::make_scene_trig(s);
        const render::view_point pole = render::view_from_surface(90.0, 123.0, v);
        const render::image_point img = render::image_from_view(pole, v);
        EXPECT_NEAR(img.x, s.xc, 1e-9);
        EXPECT_LT(img.y, s.yc);  // above the centre in either case
        if (b0 < 0.0) {
            EXPECT_GT(pole.z3, 0.0);
        } else {
            EXPECT_LT(pole.z3, 0.0);
        }
    }
}

TEST(Geometry, LimbPointsFollowThePositionAngle)
{
    struct limb_case {
        double pa;
        double east[2], west[2], north[2], south[2];  // offsets from the centre
    };
    const double ra = 100.0, rp = 90.0;
    const limb_case cases[] = {
        {0.0, {ra, 0.0}, {-ra, 0.0}, {0.0, -rp}, {0.0, rp}},
        {90.0, {0.0, -ra}, {0.0, ra}, {-rp, 0.0}, {rp, 0.0}},  // north turned to the left
        {180.0, {-ra, 0.0}, {ra, 0.0}, {0.0, rp}, {0.0, -rp}},
    };
    for (const limb_case& c : cases) {
        render::disk_scene s;
        s.xc = 300.5;
        s.yc = 200.0;
        s.ra = ra;
        s.rp = rp;
        s.posangle_deg = c.pa;
        const render::limb_points l = render::disk_limb_points(s);
        const std::pair<render::image_point, const double*> got[] = {
            {l.east, c.east}, {l.west, c.west}, {l.north, c.north}, {l.south, c.south}};
        for (const auto& [p, want] : got) {
            EXPECT_NEAR(p.x, s.xc + want[0], 1e-9) << "pa " << c.pa;
            EXPECT_NEAR(p.y, s.yc + want[1], 1e-9) << "pa " << c.pa;
        }
    }
}

// Each case puts one surface point exactly on pixel (200, 150), by moving the
// disk centre, and expects that pixel to show the texture there, dimmed by
// the limb darkening at its z3.
TEST(Render, PixelsShowTheTextureOfTheirSurfacePoint)
{
    struct pixel_case {
        const char* what;
        double lat, lon, cm, b0, pa, ra, rp, beta;
    };
    const pixel_case cases[] = {
        {"disk centre", 0.0, 0.0, 0.0, 0.0, 0.0, 140.0, 140.0, 0.5},
        {"disk centre, inclined", -12.0, 250.0, 250.0, 12.0, 25.0, 140.0, 130.0, 0.8},
        {"right of centre: east, smaller longitude", 0.0, 30.0, 60.0, 0.0, 0.0, 140.0, 140.0, 0.5},
        {"left of centre: west, larger longitude", 0.0, 90.0, 60.0, 0.0, 0.0, 140.0, 140.0, 0.5},
        {"north pole, B0 negative", 90.0, 0.0, 40.0, -20.0, 0.0, 140.0, 140.0, 0.5},
        {"south pole, B0 positive", -90.0, 0.0, 300.0, 25.0, 0.0, 140.0, 140.0, 0.5},
        {"red oval, turned flattened disk", render::red_oval_lat, render::red_oval_lon, 20.0, 10.0,
         30.0, 140.0, 131.0, 1.0},
        {"white oval", render::white_oval_lat, render::white_oval_lon, 230.0, -5.0, 300.0, 140.0,
         140.0, 0.3},
        {"dark spot", render::dark_spot_lat, render::dark_spot_lon, 290.0, 3.0, 0.0, 140.0, 140.0,
         0.0},
        {"southern cap ring", -75.0, 135.0, 100.0, 26.0, 0.0, 140.0, 140.0, 0.5},
    };
    for (const pixel_case& c : cases) {
        render::disk_scene s;
        s.width = 400;
        s.height = 300;
        s.ra = c.ra;
        s.rp = c.rp;
        s.cm_deg = c.cm;
        s.b0_deg = c.b0;
        s.posangle_deg = c.pa;
        s.beta = c.beta;
        const projected p = project(c.lat, c.lon, s);
        ASSERT_GT(p.z3, 0.25) << c.what;
        s.xc = 200.0 - p.dx;
        s.yc = 150.0 - p.dy;
        const std::vector<unsigned char> rgb = render::render_disk(s);
        ASSERT_EQ(rgb.size(), 400u * 300u * 3u);
        double want[3];
        render::texture_rgb(c.lat, c.lon, want);
        const unsigned char* got = pixel_at(rgb, s, 200, 150);
        for (int ch = 0; ch < 3; ++ch) {
            const double limb = (1.0 + c.beta * p.z3) / (1.0 + c.beta);
            EXPECT_NEAR(got[ch], want[ch] * limb, 2.0) << c.what << ", channel " << ch;
        }
    }
}

TEST(Render, SunLightsOnlyItsSideOfTheDisk)
{
    struct phase_case {
        double phase, x3;  // probe on the equator at this x3
        bool lit;
    };
    const phase_case cases[] = {
        {0.0, -0.9, true},    {0.0, 0.0, true},     {0.0, 0.9, true},
        {60.0, 0.0, true},    {60.0, -0.9, false},  {60.0, 0.9, true},     // gibbous
        {120.0, 0.0, false},  {120.0, 0.9, true},   {120.0, -0.5, false},  // crescent
        {-120.0, 0.0, false}, {-120.0, -0.9, true}, {-120.0, 0.9, false},  // sun on the west
    };
    for (const phase_case& c : cases) {
        render::disk_scene s;
        s.width = 300;
        s.height = 300;
        s.xc = 150.0;
        s.yc = 150.0;
        s.ra = s.rp = 120.0;
        s.beta = 1.0;
        s.phase_deg = c.phase;
        s.sky = 5.0;
        const std::vector<unsigned char> rgb = render::render_disk(s);
        ASSERT_FALSE(rgb.empty());
        const unsigned char* px = pixel_at(rgb, s, static_cast<int>(150.0 + 120.0 * c.x3), 150);
        const double mean = (px[0] + px[1] + px[2]) / 3.0;
        if (c.lit) {
            EXPECT_GT(mean, 30.0) << "phase " << c.phase << " x3 " << c.x3;
        } else {
            EXPECT_EQ(mean, 0.0) << "phase " << c.phase << " x3 " << c.x3;
        }
    }
}

// A Sun above 60 degrees north, 90 degrees west of the central meridian (the
// left limb): the northern part of the left half is lit, the south-east dark.
TEST(Render, SunAboveAPointOffTheEquator)
{
    render::disk_scene s;
    s.width = 300;
    s.height = 300;
    s.xc = 150.0;
    s.yc = 150.0;
    s.ra = s.rp = 120.0;
    s.cm_deg = 30.0;
    s.sun_at_point = true;
    s.sun_lat_deg = 60.0;
    s.sun_west_lon_deg = 120.0;
    const std::vector<unsigned char> rgb = render::render_disk(s);
    ASSERT_FALSE(rgb.empty());
    struct probe {
        double x3, y3;
        bool lit;
    };
    // Lit where cos(60) * -x3 + sin(60) * y3 > 0.
    const probe probes[] = {{-0.5, 0.3, true},  {0.3, 0.5, true},   {0.8, 0.3, false},
                            {0.0, -0.3, false}, {-0.8, -0.3, true}, {0.5, -0.5, false}};
    for (const probe& p : probes) {
        const unsigned char* px = pixel_at(rgb, s, static_cast<int>(150.0 + 120.0 * p.x3),
                                           static_cast<int>(150.0 - 120.0 * p.y3));
        const double mean = (px[0] + px[1] + px[2]) / 3.0;
        if (p.lit) {
            EXPECT_GT(mean, 30.0) << p.x3 << " " << p.y3;
        } else {
            EXPECT_EQ(mean, 0.0) << p.x3 << " " << p.y3;
        }
    }
}

// Every pixel whose sub-samples all fall outside the outline is exactly sky;
// every pixel whose sub-samples all fall inside is planet. The scenes include
// disks cut by the image edges and one entirely off the image.
TEST(Render, OutsideTheDiskIsSky)
{
    struct sky_case {
        double xc, yc, ra, rp, pa;
    };
    const sky_case cases[] = {
        {160.3, 119.6, 100.0, 80.0, 30.0},
        {-30.0, 60.5, 90.0, 85.0, 0.0},     // cut by the left and top edges
        {300.0, 230.0, 70.0, 50.0, 100.0},  // cut by the right and bottom edges
        {-500.0, 100.0, 60.0, 60.0, 0.0},   // off the image
    };
    for (const sky_case& c : cases) {
        render::disk_scene s;
        s.width = 320;
        s.height = 240;
        s.xc = c.xc;
        s.yc = c.yc;
        s.ra = c.ra;
        s.rp = c.rp;
        s.posangle_deg = c.pa;
        s.sky = 17.6;  // rounds to 18
        const std::vector<unsigned char> rgb = render::render_disk(s);
        ASSERT_EQ(rgb.size(), 320u * 240u * 3u);
        const render::scene_trig v = render::make_scene_trig(s);
        const double margin = 0.75 / std::min(c.ra, c.rp);  // half a pixel diagonal, normalised
        int sky = 0, planet = 0;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                render::view_point p;
                render::view_from_image(x, y, v, p);
                const double r = std::hypot(p.x3, p.y3);
                const unsigned char* px = pixel_at(rgb, s, x, y);
                if (r > 1.0 + margin) {
                    ++sky;
                    ASSERT_TRUE(px[0] == 18 && px[1] == 18 && px[2] == 18)
                        << "x " << x << " y " << y;
                } else if (r < 1.0 - margin) {
                    ++planet;
                    ASSERT_GT((px[0] + px[1] + px[2]) / 3.0, 30.0) << "x " << x << " y " << y;
                }
            }
        }
        EXPECT_GT(sky, 0);
        if (c.xc > 0.0) {
            EXPECT_GT(planet, 0);
        }
    }
}

TEST(Render, RefusesUnusableScenes)
{
    render::disk_scene s;
    EXPECT_FALSE(render::render_disk(s).empty());
    render::disk_scene bad[5] = {s, s, s, s, s};
    bad[0].width = 0;
    bad[1].ra = 0.0;
    bad[2].rp = -3.0;
    bad[3].supersample = 0;
    bad[4].cm_deg = std::nan("");
    for (const render::disk_scene& b : bad) EXPECT_TRUE(render::render_disk(b).empty());
}

// What a camera adds to the scene: each effect does what it says and no more.
TEST(Render, FrameEffects)
{
    render::disk_scene s;
    s.width = 200;
    s.height = 160;
    s.xc = 99.5;
    s.yc = 79.5;
    s.ra = s.rp = 50.0;
    s.sky = 10.0;
    const std::vector<unsigned char> plain = render::render_disk(s);
    auto at = [&](const std::vector<unsigned char>& rgb, int x, int y) {
        return pixel_at(rgb, s, x, y)[1];
    };
    auto sum = [](const std::vector<unsigned char>& rgb) {
        double t = 0;
        for (unsigned char v : rgb) t += v;
        return t;
    };

    render::disk_scene g = s;  // 0.05 per px to the right about the centre
    g.sky_gx = 0.05;
    const std::vector<unsigned char> graded = render::render_disk(g);
    EXPECT_EQ(at(graded, 0, 0), 5);  // 10 - 0.05 * 99.5 rounds to 5
    EXPECT_EQ(at(graded, 199, 159), 15);
    EXPECT_EQ(at(graded, 99, 79), at(plain, 99, 79));

    render::disk_scene b = s;  // blur keeps the light and spreads the edge
    b.blur_sigma = 2.0;
    const std::vector<unsigned char> blurred = render::render_disk(b);
    EXPECT_NEAR(sum(blurred), sum(plain), 1e-3 * sum(plain));
    EXPECT_GT(at(blurred, 152, 79), at(plain, 152, 79));  // 2.5 px outside the limb
    EXPECT_LT(at(blurred, 147, 79), at(plain, 147, 79));  // 2.5 px inside

    render::disk_scene n = s;  // seeded noise: the same seed, the same frame
    n.noise_sigma = 3.0;
    n.noise_seed = 7;
    const std::vector<unsigned char> noisy = render::render_disk(n);
    EXPECT_EQ(render::render_disk(n), noisy);
    n.noise_seed = 8;
    EXPECT_NE(render::render_disk(n), noisy);
    double m = 0, v = 0;
    const int count = 200 * 20;  // the sky of the top 20 rows
    for (int i = 0; i < count; ++i) m += noisy[3 * i];
    m /= count;
    for (int i = 0; i < count; ++i) v += (noisy[3 * i] - m) * (noisy[3 * i] - m);
    EXPECT_NEAR(m, 10.0, 0.2);
    EXPECT_NEAR(std::sqrt(v / count), 3.0, 0.2);  // rounding adds 1/12 to the variance

    render::disk_scene d = s;  // a shadow darkens the planet only
    d.shadows.push_back({140.0, 79.5, 15.0});
    const std::vector<unsigned char> shadowed = render::render_disk(d);
    EXPECT_EQ(at(shadowed, 140, 79), 0);
    EXPECT_EQ(at(shadowed, 152, 79), 10);  // sky under the shadow's disk
    EXPECT_EQ(at(shadowed, 99, 79), at(plain, 99, 79));

    render::disk_scene k = s;  // a marking at the disk centre: lat -B0, lon CM
    k.markings.push_back({0.0, 0.0, 10.0, 0.5});
    const std::vector<unsigned char> marked = render::render_disk(k);
    EXPECT_NEAR(at(marked, 99, 79), 0.5 * at(plain, 99, 79), 1.0);
    EXPECT_EQ(at(marked, 130, 79), at(plain, 130, 79));  // 38 degrees from the centre

    render::disk_scene mk = s;  // Minnaert's law: mu^(2k-1) at full phase, 1 at the centre
    mk.minnaert_k = 1.1;
    const std::vector<unsigned char> darkened = render::render_disk(mk);
    EXPECT_EQ(at(darkened, 99, 79), at(plain, 99, 79));  // both laws are 1 at the centre
    const double mu = std::sqrt(1 - 0.79 * 0.79);        // 39.5 px right of the centre
    const double lin = (1 + 0.5 * mu) / 1.5;
    EXPECT_NEAR(at(darkened, 139, 79), at(plain, 139, 79) / lin * std::pow(mu, 1.2), 1.5);
    mk.phase_deg = 60;  // mu0 = 0.79 sin 60 + mu cos 60 there
    const double mu0 = 0.79 * std::sin(60 * deg) + mu * 0.5;
    EXPECT_NEAR(at(render::render_disk(mk), 139, 79),
                at(plain, 139, 79) / lin * std::pow(mu0, 1.1) * std::pow(mu, 0.1), 1.5);

    render::disk_scene night = s;  // the unlit side at its own level, the sky unchanged
    night.phase_deg = 90;
    night.night = 14;
    const std::vector<unsigned char> glowing = render::render_disk(night);
    EXPECT_EQ(at(glowing, 70, 79), 14);
    EXPECT_EQ(at(glowing, 10, 79), 10);
    EXPECT_EQ(at(glowing, 130, 79), at(plain, 130, 79));

    render::disk_scene fade = s;  // a stack's edge: the light falls linearly to 0 at the border
    fade.fade_left = 40;
    fade.fade_bottom = 20;
    const std::vector<unsigned char> faded = render::render_disk(fade);
    EXPECT_EQ(at(faded, 19, 40), 5);  // (19.5 / 40) of 10
    EXPECT_EQ(at(faded, 60, 40), 10);
    EXPECT_EQ(at(faded, 100, 154), 3);  // 5.5 / 20 of 10 at row 154 of 160
    EXPECT_EQ(at(faded, 99, 79), at(plain, 99, 79));

    const std::vector<unsigned short> deep = render::render_disk16(s);
    ASSERT_EQ(deep.size(), plain.size());
    bool finer = false;
    for (std::size_t i = 0; i < deep.size(); ++i) {
        ASSERT_LE(std::abs(deep[i] - plain[i] * 257), 129) << i;
        finer = finer || deep[i] % 257 != 0;
    }
    EXPECT_TRUE(finer);
    const std::vector<unsigned char> file = render::encode_ppm16(2, 1, {0, 1, 2, 65535, 256, 7});
    const std::string expected =
        std::string("P6\n2 1\n65535\n") + std::string("\0\0\0\1\0\2\xff\xff\1\0\0\7", 12);
    EXPECT_EQ(std::string(file.begin(), file.end()), expected);
}

TEST(PpmWriter, EncodesATwoPixelRaster)
{
    const std::vector<unsigned char> rgb = {10, 20, 30, 200, 0, 255};
    struct encoding_case {
        int maxval;
        bool grey;
        std::string header;
        std::vector<unsigned char> raster;
    };
    const encoding_case cases[] = {
        {255, false, "P6\n2 1\n255\n", {10, 20, 30, 200, 0, 255}},
        {65535,
         false,
         "P6\n2 1\n65535\n",
         {0x0a, 0x0a, 0x14, 0x14, 0x1e, 0x1e, 0xc8, 0xc8, 0x00, 0x00, 0xff, 0xff}},
        {255, true, "P5\n2 1\n255\n", {20, 0}},  // the green channel
        {65535, true, "P5\n2 1\n65535\n", {0x14, 0x14, 0x00, 0x00}},
    };
    for (const encoding_case& c : cases) {
        std::vector<unsigned char> want(c.header.begin(), c.header.end());
        want.insert(want.end(), c.raster.begin(), c.raster.end());
        EXPECT_EQ(render::encode_ppm(2, 1, rgb, {c.maxval, c.grey}), want) << c.header;
    }
    EXPECT_TRUE(render::encode_ppm(2, 1, rgb, {100, false}).empty());
    EXPECT_TRUE(render::encode_ppm(3, 1, rgb).empty());
    EXPECT_TRUE(render::encode_ppm(0, 1, {}).empty());
}

TEST(PpmWriter, WritesTheEncodedBytesToAFile)
{
    const std::vector<unsigned char> rgb = {10, 20, 30, 200, 0, 255};
    const std::string path = ::testing::TempDir() + "render_writer_test.ppm";
    ASSERT_TRUE(render::write_ppm_file(path, 2, 1, rgb, {65535, false}));
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, render::encode_ppm(2, 1, rgb, {65535, false}));
    std::remove(path.c_str());
    EXPECT_FALSE(render::write_ppm_file(::testing::TempDir() + "no/such/dir/x.ppm", 2, 1, rgb));
}

}  // namespace
