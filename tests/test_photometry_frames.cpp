// Minnaert's law fitted to rendered frames of the true spheroid, drawn with
// known k: the banded planets within 0.02 of it in every channel, through
// phase, seeing, noise and both depths; Mars and Mercury (procedural albedo
// after their charts) within the uncertainty the fit reports; and the disks
// it must refuse, with the reason.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "albedo_maps.h"
#include "frame_law_fit.h"
#include "limb_blur.h"
#include "scene_frames.h"

namespace
{

struct scene_case {
    const char* name;
    std::string planet;
    double k[3];
    double phase, b0, cm, pa, blur, noise, radius;
    int depth;
};

spheroid::scene make_scene(const scene_case& c, const spheroid::texture& texture)
{
    return photometry_scene(
        {c.planet, {c.k[0], c.k[1], c.k[2]}, c.phase, c.b0, c.cm, c.pa, c.blur, c.noise, c.radius},
        texture);
}

frame_law_fit fit_scene(const spheroid::scene& s, const std::string& planet, int depth)
{
    spheroid::frame rendered = spheroid::render_frame(s);
    add_sky(rendered, 0.02);
    frame_law_rules r;
    r.banded = banded_planet(planet);
    r.threads = 4;
    return fit_frame_law(library_frame(rendered, depth), scene_navigation(s, planet), r);
}

spheroid::texture procedural(spheroid::texture_kind kind)
{
    spheroid::texture t;
    t.kind = kind;
    return t;
}

// An albedo per band of latitude takes the belts, the zones and the dark
// poles out of the fit; k then comes within 0.02 of the truth in each
// channel, and the uncertainty covers what is left.
TEST(FrameLawFit, BandedPlanetsWithinTwoHundredthsOfTheirK)
{
    const scene_case cases[] = {
        {"k 0.5, full, sharp", "jupiter", {0.5, 0.5, 0.5}, 0, -3, 40, 0, 0, 0, 150, 16},
        {"k 0.8, phase 20, seeing, 8 bits",
         "jupiter",
         {0.8, 0.8, 0.8},
         20,
         2,
         200,
         18,
         1.5,
         0.004,
         150,
         8},
        {"k 1.1, phase 45", "jupiter", {1.1, 1.1, 1.1}, 45, -3, 300, -10, 1, 0.003, 150, 16},
        {"k per channel, poor seeing, 8 bits",
         "jupiter",
         {0.6, 0.8, 1.0},
         10,
         0,
         100,
         5,
         2.5,
         0.006,
         150,
         8},
        {"small disk", "jupiter", {0.9, 0.9, 0.9}, 8, 1, 10, 0, 1, 0.003, 70, 16},
        {"Saturn, rings open", "saturn", {0.9, 0.9, 0.9}, 5, -20, 120, 6, 1, 0.003, 110, 16},
    };
    for (const scene_case& c : cases) {
        const spheroid::scene s =
            make_scene(c, procedural(c.planet == "saturn" ? spheroid::texture_kind::saturn
                                                          : spheroid::texture_kind::banded));
        const frame_law_fit fit = fit_scene(s, c.planet, c.depth);
        ASSERT_EQ(fit.status, law_fit_status::ok) << c.name << ": " << fit.reason;
        for (int ch = 0; ch < 3; ch++) {
            const channel_law& l = fit.channel[ch];
            const double error = l.k - c.k[ch];
            std::printf("%-36s channel %d: k %.4f (true %.2f) error %+.4f, k_error %.4f\n", c.name,
                        ch, l.k, c.k[ch], error, l.k_error);
            EXPECT_LE(std::fabs(error), 0.02) << c.name << " channel " << ch;
            EXPECT_LE(std::fabs(error), l.k_error) << c.name << " channel " << ch;
            EXPECT_LE(l.k_error, 0.05) << c.name << " channel " << ch;
        }
    }
}

// Moon shadows (black on the disk) and a dark spot on a band are not the
// law: they carry no weight.
TEST(FrameLawFit, ShadowsOnTheDiskAreLeftOut)
{
    const scene_case c = {"", "jupiter", {0.85, 0.85, 0.85}, 6, 0, 70, 0, 1, 0.003, 150, 16};
    spheroid::texture t = procedural(spheroid::texture_kind::banded);
    // Shadows near the limb, where they would pull k most.
    t.spots = {{5, 0, 1.5, 0.03}, {-12, 140, 1.5, 0.03}, {20, 120, 2.5, 0.1}, {-30, 60, 4, 0.4}};
    const frame_law_fit fit = fit_scene(make_scene(c, t), c.planet, c.depth);
    ASSERT_EQ(fit.status, law_fit_status::ok) << fit.reason;
    for (int ch = 0; ch < 3; ch++) EXPECT_NEAR(fit.channel[ch].k, 0.85, 0.02) << "channel " << ch;
}

// One albedo for the whole disk: the markings make k uncertain, and the
// uncertainty says how much. On every scene here the reported k_error
// covers the true error.
TEST(FrameLawFit, MarkedSurfacesCoveredByTheirUncertainty)
{
    const spheroid::texture mars = image_texture(mars_albedo_map(0.5));
    const spheroid::texture mercury = image_texture(mercury_albedo_map(0.5));
    const scene_case cases[] = {
        {"Mars CM 20", "mars", {0.8, 0.8, 0.8}, 25, -20, 20, 0, 1, 0.003, 110, 16},
        {"Mars CM 110", "mars", {0.9, 0.8, 0.7}, 10, 15, 110, 15, 1.5, 0.004, 110, 8},
        {"Mars CM 200", "mars", {0.8, 0.8, 0.8}, 35, -10, 200, 0, 1, 0.003, 110, 16},
        {"Mars CM 290", "mars", {1.0, 1.0, 1.0}, 5, 22, 290, -20, 1, 0.003, 110, 16},
        {"Mercury CM 30", "mercury", {0.7, 0.7, 0.7}, 40, 2, 30, 0, 1, 0.003, 110, 16},
        {"Mercury CM 120", "mercury", {0.6, 0.65, 0.7}, 70, -3, 120, 10, 1.5, 0.004, 110, 8},
        {"Mercury CM 210", "mercury", {0.8, 0.8, 0.8}, 25, 0, 210, 0, 1, 0.003, 110, 16},
        {"Mercury CM 300", "mercury", {0.7, 0.7, 0.7}, 55, 1, 300, -5, 1, 0.003, 110, 16},
    };
    for (const scene_case& c : cases) {
        const frame_law_fit fit =
            fit_scene(make_scene(c, c.planet == "mars" ? mars : mercury), c.planet, c.depth);
        ASSERT_EQ(fit.status, law_fit_status::ok) << c.name << ": " << fit.reason;
        for (int ch = 0; ch < 3; ch++) {
            const channel_law& l = fit.channel[ch];
            const double error = l.k - c.k[ch];
            std::printf("%-16s channel %d: k %.4f (true %.2f) error %+.4f, k_error %.4f\n", c.name,
                        ch, l.k, c.k[ch], error, l.k_error);
            EXPECT_LE(std::fabs(error), l.k_error) << c.name << " channel " << ch;
        }
    }
}

// A disk that cannot tell the law from the surface is refused, with the
// reason; so is a frame without the Sun.
TEST(FrameLawFit, RefusesDisksTooSmallBlurredOrThin)
{
    struct refusal {
        scene_case c;
        law_fit_status status;  // ok: either of the two
        const char* says;
    };
    const refusal cases[] = {
        {{"too small", "jupiter", {0.8, 0.8, 0.8}, 5, 0, 0, 0, 0.5, 0.003, 12, 16},
         law_fit_status::too_few_pixels,
         "pixels of the lit disk lie clear of the limb and the terminator"},
        {{"too blurred", "jupiter", {0.8, 0.8, 0.8}, 5, 0, 0, 0, 5, 0.003, 40, 16},
         law_fit_status::too_little_range,
         "mu0 mu spans only"},
        {{"thin crescent", "mercury", {0.8, 0.8, 0.8}, 150, 0, 0, 0, 1, 0.003, 120, 16},
         law_fit_status::ok,
         "clear of the limb and the terminator"},
    };
    for (const refusal& r : cases) {
        const frame_law_fit fit = fit_scene(
            make_scene(r.c, procedural(spheroid::texture_kind::banded)), r.c.planet, r.c.depth);
        if (r.status != law_fit_status::ok) {
            EXPECT_EQ(fit.status, r.status) << r.c.name << ": " << fit.reason;
        } else {
            EXPECT_TRUE(fit.status == law_fit_status::too_few_pixels ||
                        fit.status == law_fit_status::too_little_range)
                << r.c.name << ": " << fit.reason;
        }
        EXPECT_NE(fit.reason.find(r.says), std::string::npos) << r.c.name << ": " << fit.reason;
    }

    const scene_case c = {"", "jupiter", {0.8, 0.8, 0.8}, 0, 0, 0, 0, 0, 0, 60, 16};
    const spheroid::scene s = make_scene(c, procedural(spheroid::texture_kind::banded));
    observation o = scene_observation(s, "jupiter");
    o.sun.reset();
    const frame_disk d = scene_disk(s);
    const frame_navigation n = make_navigation(d, o, planet_body("jupiter", d, o.b0));
    const frame_law_fit fit =
        fit_frame_law(library_frame(spheroid::render_frame(s), 16), n, frame_law_rules{});
    EXPECT_EQ(fit.status, law_fit_status::no_sun);
}

// The seeing measured on the lit limb: the blur drawn, plus what the pixels
// and the limb darkening add (up to about half a pixel).
TEST(LimbBlur, MeasuredOnTheLitLimb)
{
    for (const double blur : {0.0, 1.0, 2.0, 3.5}) {
        const scene_case c = {"", "jupiter", {0.7, 0.7, 0.7}, 30, 5, 0, 20, blur, 0.003, 150, 16};
        spheroid::scene s = make_scene(c, procedural(spheroid::texture_kind::banded));
        const limb_blur b = measure_limb_blur(library_frame(spheroid::render_frame(s), 16),
                                              scene_navigation(s, "jupiter"));
        ASSERT_TRUE(b.measured) << "blur " << blur;
        EXPECT_GE(b.sigma, blur - 0.05) << "blur " << blur;
        EXPECT_LE(b.sigma, blur + 0.6) << "blur " << blur;
    }
}

}  // namespace
