// Image formation: the photometric laws against their closed forms on a sphere, the
// anti-aliased outline's flux, the blur's conservation of light, the noise, the exposure,
// mirror and turn, and the same frame for any thread count.
#include <gtest/gtest.h>

#include <cmath>

#include "render_spheroid.h"

namespace
{

using spheroid::deg;

// A flat grey sphere at zero phase or with the Sun given, north up, CM 0, B0 0.
spheroid::scene flat_sphere(int size, double ra)
{
    spheroid::scene s;
    s.geo.width = s.geo.height = size;
    s.geo.x = s.geo.y = (size - 1) / 2.0;
    s.geo.ra = ra;
    s.geo.body = {1000.0, 1000.0};
    s.tex.kind = spheroid::texture_kind::flat;
    s.tex.flat_rgb[0] = 0.5;
    s.tex.flat_rgb[1] = 0.6;
    s.tex.flat_rgb[2] = 0.7;
    return s;
}

TEST(SpheroidImage, LawsMatchTheirClosedFormsOnASphere)
{
    // On a sphere at B0 0, CM 0 with the Sun at west longitude L on the equator, the pixel at
    // sky (u, w) has normal (sqrt(1 - u^2 - w^2), u, w) in the frame (to the Earth, right,
    // up): mu = sqrt(1 - u^2 - w^2), mu0 = mu cos L - u sin L.
    struct law_case {
        const char* name;
        spheroid::law kind;
        double k[3];
        double beta;
        double sun_lon;
    };
    const law_case cases[] = {
        {"none", spheroid::law::none, {1, 1, 1}, 0, 0},
        {"Lambert at zero phase", spheroid::law::minnaert, {1, 1, 1}, 0, 0},
        {"Minnaert per channel", spheroid::law::minnaert, {0.55, 0.8, 1.1}, 0, 0},
        {"Minnaert at phase 40", spheroid::law::minnaert, {0.7, 0.9, 1.05}, 0, 40},
        {"linear law", spheroid::law::linear, {1, 1, 1}, 0.6, 0},
    };
    for (const law_case& c : cases) {
        SCOPED_TRACE(c.name);
        spheroid::scene s = flat_sphere(101, 40.0);
        s.supersample = 1;
        s.phot.kind = c.kind;
        s.phot.albedo = 0.9;
        for (int i = 0; i < 3; ++i) s.phot.k[i] = c.k[i];
        s.phot.beta = c.beta;
        s.geo.sun_at_earth = false;
        s.geo.sun_lon_deg = c.sun_lon;
        const spheroid::frame f = spheroid::render_frame(s);
        const double cl = std::cos(c.sun_lon * deg), sl = std::sin(c.sun_lon * deg);
        int checked = 0;
        for (int y = 0; y < f.height; y += 3)
            for (int x = 0; x < f.width; x += 3) {
                const double u = (x - s.geo.x) / s.geo.ra, w = (s.geo.y - y) / s.geo.ra;
                const double r2 = u * u + w * w;
                if (r2 > 0.96) continue;
                const double mu = std::sqrt(1 - r2), mu0 = mu * cl - u * sl;
                for (int ch = 0; ch < 3; ++ch) {
                    double law = 0;
                    if (mu0 > 0) {
                        if (c.kind == spheroid::law::none) law = 1;
                        if (c.kind == spheroid::law::linear) law = (1 + c.beta * mu) / (1 + c.beta);
                        if (c.kind == spheroid::law::minnaert)
                            law = std::pow(mu0, c.k[ch]) * std::pow(mu, c.k[ch] - 1);
                    }
                    EXPECT_NEAR(f.at(x, y, ch), 0.9 * s.tex.flat_rgb[ch] * law, 1e-9)
                        << x << "," << y;
                }
                ++checked;
            }
        EXPECT_GT(checked, 300);
    }
}

TEST(SpheroidImage, AntialiasedOutlineHoldsTheEllipsesArea)
{
    // A uniformly bright oblate disk on a black sky: the frame's total equals the apparent
    // ellipse's area pi ra rp times the brightness, to the supersampling's error.
    for (double b0 : {0.0, -24.0}) {
        spheroid::scene s = flat_sphere(300, 120.3);
        s.geo.body = *spheroid::planet_radii("saturn");
        s.geo.b0_deg = b0;
        s.geo.pa_deg = 17.0;
        s.geo.x = 150.2;
        s.geo.y = 148.7;
        s.supersample = 8;
        const spheroid::frame f = spheroid::render_frame(s);
        double sum = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) sum += f.at(x, y, 1);
        const double q = s.geo.body.c_km / s.geo.body.a_km, de = -b0 * deg;
        const double rp =
            120.3 * std::sqrt(q * q * std::cos(de) * std::cos(de) + std::sin(de) * std::sin(de));
        EXPECT_NEAR(sum / 0.6, spheroid::pi * 120.3 * rp, 2e-4 * spheroid::pi * 120.3 * rp) << b0;
        // And a limb pixel lies strictly between sky and disk.
        int partial = 0;
        for (int x = 0; x < f.width; ++x) {
            const double v = f.at(x, 149, 1);
            partial += v > 0.01 && v < 0.59;
        }
        EXPECT_GE(partial, 2);
    }
}

TEST(SpheroidImage, BlurKeepsTheLightAndSpreadsTheLimb)
{
    spheroid::scene s = flat_sphere(200, 50.0);
    s.tex.kind = spheroid::texture_kind::banded;
    const spheroid::frame sharp = spheroid::render_frame(s);
    s.blur_sigma = 2.5;
    const spheroid::frame blurred = spheroid::render_frame(s);
    double a = 0, b = 0;
    for (std::size_t i = 0; i < sharp.rgb.size(); ++i) a += sharp.rgb[i], b += blurred.rgb[i];
    EXPECT_NEAR(b, a, 1e-9 * a);
    // The limb's edge: from 10 % to 90 % of the disk's level over about 2.56 sigma of a
    // Gaussian (the edge's own width adds little).
    spheroid::scene flat = flat_sphere(200, 50.0);
    flat.blur_sigma = 2.5;
    const spheroid::frame f = spheroid::render_frame(flat);
    double x10 = 0, x90 = 0;
    const double level = f.at(100, 100, 1);
    for (int x = 100; x < 199; ++x) {
        const double v0 = f.at(x, 100, 1) / level, v1 = f.at(x + 1, 100, 1) / level;
        if (v0 >= 0.9 && v1 < 0.9) x90 = x + (v0 - 0.9) / (v0 - v1);
        if (v0 >= 0.1 && v1 < 0.1) x10 = x + (v0 - 0.1) / (v0 - v1);
    }
    EXPECT_NEAR(x10 - x90, 2.563 * 2.5, 0.4);
}

TEST(SpheroidImage, NoiseHasItsSigmaAndItsSeed)
{
    spheroid::scene s = flat_sphere(200, 10.0);
    s.sky = 0.3;
    s.noise_sigma = 0.01;
    s.noise_seed = 5;
    const spheroid::frame a = spheroid::render_frame(s);
    const spheroid::frame b = spheroid::render_frame(s);
    s.noise_seed = 6;
    const spheroid::frame c = spheroid::render_frame(s);
    EXPECT_EQ(a.rgb, b.rgb);
    EXPECT_NE(a.rgb, c.rgb);
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const double d = a.at(x, y, ch) - 0.3;
                sum += d;
                sum2 += d * d;
                ++n;
            }
    EXPECT_NEAR(sum / n, 0.0, 0.0005);
    EXPECT_NEAR(std::sqrt(sum2 / n), 0.01, 0.0003);
}

TEST(SpheroidImage, GainOverexposesAndQuantisingClips)
{
    spheroid::scene s = flat_sphere(120, 40.0);
    s.gain = 2.5;
    const spheroid::frame f = spheroid::render_frame(s);
    EXPECT_NEAR(f.at(60, 60, 0), 1.25, 1e-12);
    const std::vector<std::uint8_t> q8 = spheroid::quantise8(f);
    const std::vector<std::uint16_t> q16 = spheroid::quantise16(f, 3);
    EXPECT_EQ(q8[(60 * 120 + 60) * 3], 255);
    EXPECT_EQ(q16[60 * 120 + 60], 65535);
    // A mid value rounds to nearest.
    spheroid::scene dim = flat_sphere(120, 40.0);
    const spheroid::frame g = spheroid::render_frame(dim);
    EXPECT_EQ(spheroid::quantise8(g, 1)[60 * 120 + 60], 153);     // 0.6 * 255 = 153
    EXPECT_EQ(spheroid::quantise16(g, 0)[60 * 120 + 60], 32768);  // 0.5 * 65535 = 32767.5
}

TEST(SpheroidImage, MirrorAndTurnStoreTheSkyFlipped)
{
    spheroid::scene s;
    s.geo.width = 160;
    s.geo.height = 120;
    s.geo.x = 70.3;
    s.geo.y = 64.1;
    s.geo.ra = 45;
    s.geo.b0_deg = -12;
    s.geo.pa_deg = 20;
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = 3;
    s.geo.sun_lon_deg = 40;
    s.supersample = 2;
    const spheroid::frame sky = spheroid::render_frame(s);
    struct flip {
        bool mirror, turn;
    };
    for (const flip fl : {flip{true, false}, flip{false, true}, flip{true, true}}) {
        s.geo.mirror = fl.mirror;
        s.geo.turn = fl.turn;
        const spheroid::frame f = spheroid::render_frame(s);
        double worst = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                int xs = fl.turn ? f.width - 1 - x : x;
                const int ys = fl.turn ? f.height - 1 - y : y;
                if (fl.mirror) xs = f.width - 1 - xs;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::fabs(f.at(x, y, c) - sky.at(xs, ys, c)));
            }
        EXPECT_LT(worst, 1e-9) << fl.mirror << fl.turn;
    }
}

TEST(SpheroidImage, SameFrameForAnyThreadCount)
{
    spheroid::scene s;
    s.geo.width = 300;
    s.geo.height = 211;
    s.geo.ra = 80;
    s.geo.x = 150;
    s.geo.y = 105;
    s.geo.body = *spheroid::planet_radii("saturn");
    s.geo.rings = true;
    s.geo.b0_deg = -15;
    s.tex.kind = spheroid::texture_kind::saturn;
    s.blur_sigma = 1.3;
    s.noise_sigma = 0.01;
    s.threads = 1;
    const spheroid::frame one = spheroid::render_frame(s);
    s.threads = 7;
    const spheroid::frame seven = spheroid::render_frame(s);
    EXPECT_EQ(one.rgb, seven.rgb);
    EXPECT_EQ(one.touches, seven.touches);
}

TEST(SpheroidImage, NightSideAtAGivenLevelAndSkyGradient)
{
    spheroid::scene s = flat_sphere(200, 60.0);
    s.geo.sun_at_earth = false;
    s.geo.sun_lon_deg = 90;  // the Sun over the left limb: the right half is night
    s.night = 0.1;
    s.sky = 0.02;
    s.sky_gx = 0.001;
    s.supersample = 1;
    const spheroid::frame f = spheroid::render_frame(s);
    EXPECT_NEAR(f.at(130, 100, 1), 0.1 * 0.6, 1e-12);
    EXPECT_NEAR(f.at(70, 100, 1), 0.6, 1e-12);
    EXPECT_NEAR(f.at(10, 10, 0), 0.02 + 0.001 * (10 - 99.5), 1e-12);
    EXPECT_TRUE(f.touched(130, 100) & spheroid::touches_night);
    EXPECT_FALSE(f.touched(70, 100) & spheroid::touches_night);
}

TEST(SpheroidImage, BorderFadesLikeAStackOfDriftingFrames)
{
    spheroid::scene s = flat_sphere(100, 20.0);
    s.sky = 0.4;
    s.border_fade = 10.0;
    const spheroid::frame f = spheroid::render_frame(s);
    EXPECT_NEAR(f.at(0, 50, 0), 0.4 * 0.05, 1e-12);  // half a pixel from the edge
    EXPECT_NEAR(f.at(50, 4, 0), 0.4 * 0.45, 1e-12);
    EXPECT_NEAR(f.at(99, 99, 0), 0.4 * 0.05, 1e-12);  // a corner: the nearer edge
    EXPECT_NEAR(f.at(10, 50, 0), 0.4, 1e-12);
    EXPECT_NEAR(f.at(50, 50, 1), 0.6, 1e-12);  // the planet, far from the edges
}

TEST(SpheroidImage, ScenesThatCannotBeRenderedAreRefused)
{
    spheroid::scene s;
    EXPECT_EQ(spheroid::scene_problem(s), "");
    s.supersample = 0;
    EXPECT_NE(spheroid::scene_problem(s), "");
    EXPECT_EQ(spheroid::render_frame(s).width, 0);
    s = spheroid::scene{};
    s.tex.kind = spheroid::texture_kind::image;  // no image given
    EXPECT_NE(spheroid::scene_problem(s), "");
    s = spheroid::scene{};
    s.phot.kind = spheroid::law::minnaert;
    s.phot.k[1] = 0;
    EXPECT_NE(spheroid::scene_problem(s), "");
    s = spheroid::scene{};
    s.geo.width = 1 << 14;
    s.geo.height = 1 << 14;
    EXPECT_NE(spheroid::scene_problem(s).find("2^27"), std::string::npos);
}

}  // namespace
