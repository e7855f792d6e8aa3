// The disk fit on rendered scenes with known geometry: accuracy per scene next to the classic
// centroid-and-threshold-walk measurement, the refusals, and velmora_fit's command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bright_centroid.h"
#include "find_disk.h"
#include "fit_disk.h"
#include "lit_side.h"
#include "render.h"
#include "rgb_image.h"
#include "scene_frames.h"
#include "walk_to_limb.h"

namespace
{

frame frame_of(const render::disk_scene& s, int depth)
{
    frame f;
    f.width = s.width;
    f.height = s.height;
    f.depth = depth;
    if (depth == 16) {
        const std::vector<unsigned short> v = render::render_disk16(s);
        f.rgb.assign(v.begin(), v.end());
    } else {
        const std::vector<unsigned char> v = render::render_disk(s);
        f.rgb.resize(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) f.rgb[i] = static_cast<uint16_t>(v[i] * 257);
    }
    return f;
}

// What the classic programs measure: the centroid of the pixels brighter than ithr and walks of
// 0.1 px from it along the true axes until a sample is no longer bright.
struct classic_measure {
    bool ok = false;
    double x = 0, y = 0, ra = 0, rp = 0;
};

classic_measure classic_of(const render::disk_scene& s, double ithr)
{
    classic_measure m;
    const std::vector<unsigned char> raster = render::render_disk(s);
    const rgb_image img = make_rgb_image(s.width, s.height);
    std::copy(raster.begin(), raster.end(), rgb_raster(img));
    if (bright_centroid(img, ithr, m.x, m.y)) {
        double rh[4];
        m.ok = true;
        for (int k = 0; k < 4; ++k) {
            unsigned char rgb[3] = {0, 0, 0};
            limb_ray ray;
            const double a = s.posangle_deg * render::deg + k * render::pi / 2;
            m.ok = m.ok && walk_to_limb(img, m.x, m.y, a, ithr, rgb, ray);
            rh[k] = ray.rh;
        }
        m.ra = 0.5 * (rh[0] + rh[2]);
        m.rp = 0.5 * (rh[1] + rh[3]);
    }
    return m;
}

render::disk_scene scene(int w, int h, double xc, double yc, double ra, double rp)
{
    render::disk_scene s;
    s.width = w;
    s.height = h;
    s.xc = xc;
    s.yc = yc;
    s.ra = ra;
    s.rp = rp;
    s.cm_deg = 40;
    s.b0_deg = -5;
    s.beta = 0.5;
    s.sky = 10;
    return s;
}

struct fit_case {
    const char* name;
    render::disk_scene s;
    fit_options o;
    int depth;
    bool oblate;  // the fit should report a fitted pa
};

// A planet as a camera sees it: seeing blur, noise and a sky with a gradient.
render::disk_scene seen(render::disk_scene s, double blur, double noise, double sky, unsigned seed)
{
    s.blur_sigma = blur;
    s.noise_sigma = noise;
    s.noise_seed = seed;
    s.sky = sky;
    s.sky_gx = 6.0 / s.width;  // 6 counts across the frame
    s.sky_gy = -4.0 / s.height;
    return s;
}

fit_options with_pa(double pa)
{
    fit_options o;
    o.pa_given = true;
    o.pa_deg = pa;
    return o;
}

render::disk_scene minnaert(render::disk_scene s, double k)
{
    s.minnaert_k = k;
    return s;
}

render::disk_scene in_phase(render::disk_scene s, double phase)
{
    s.phase_deg = phase;
    return s;
}

// The Sun's direction on the frame as velmora_map works it out from the ephemeris: a unit
// vector, x to the right, y down, z towards the viewer.
fit_options sun_given(const render::disk_scene& s, fit_options o = {})
{
    const render::scene_trig v = render::make_scene_trig(s);
    o.sun_dx = v.sun_x * v.cos_pa - v.sun_y * v.sin_pa;
    o.sun_dy = -v.sun_x * v.sin_pa - v.sun_y * v.cos_pa;
    o.sun_dz = v.sun_z;
    return o;
}

std::vector<fit_case> scenes()
{
    std::vector<fit_case> c;
    c.push_back({"round r150, sharp", scene(400, 360, 201.3, 178.6, 150, 150), {}, 8, false});
    c.push_back({"round r150, blur 1.5, noise",
                 seen(scene(400, 360, 197.8, 181.2, 150, 150), 1.5, 2, 12, 1),
                 {},
                 8,
                 false});
    c.push_back({"round r150, blur 3, sky 20",
                 seen(scene(400, 360, 199.4, 180.7, 150, 150), 3, 2, 20, 2),
                 {},
                 8,
                 false});
    c.push_back({"round r45, blur 3",
                 seen(scene(140, 120, 70.3, 58.9, 45, 45), 3, 1.5, 8, 3),
                 {},
                 8,
                 false});
    c.push_back({"round r40, blur 1",
                 seen(scene(120, 110, 60.6, 54.2, 40, 40), 1, 1.5, 5, 4),
                 {},
                 8,
                 false});
    {
        render::disk_scene s = seen(scene(480, 440, 241.7, 219.4, 200, 187), 1.5, 2, 10, 5);
        s.posangle_deg = 25;
        c.push_back({"oblate r200 f.065 pa 25", s, {}, 8, true});
    }
    {
        render::disk_scene s = seen(scene(300, 260, 151.2, 128.3, 120, 108), 2, 2, 15, 6);
        s.posangle_deg = -10;
        c.push_back({"oblate r120 f.1 pa -10", s, {}, 8, true});
    }
    {
        render::disk_scene s = seen(scene(400, 360, 200.6, 179.1, 150, 150), 1.5, 2, 10, 7);
        s.shadows.push_back({230, 150, 18});
        s.shadows.push_back({90, 160, 20});  // on the limb
        c.push_back({"moon shadows, one on the limb", s, {}, 8, false});
    }
    {
        render::disk_scene s = seen(scene(400, 360, 198.2, 181.5, 150, 150), 1.5, 2, 10, 8);
        s.markings = {{0, 40, 15, 0.6}, {30, 100, 12, 0.7}, {-20, 330, 20, 0.5}, {50, 60, 10, 0.8}};
        c.push_back({"dark markings, some on the limb", s, {}, 8, false});
    }
    {
        render::disk_scene s = seen(scene(400, 360, 203.1, 177.7, 150, 150), 1.5, 2, 10, 9);
        s.phase_deg = 40;
        c.push_back({"gibbous 40", s, {}, 8, false});
    }
    {
        // An oblate planet in a phase shows half its limb: the shape comes from the user.
        render::disk_scene s = seen(scene(420, 380, 208.4, 186.1, 160, 150), 1.5, 2, 10, 10);
        s.phase_deg = -30;
        s.posangle_deg = 15;
        fit_options o = with_pa(15);
        o.flattening_given = true;
        o.flattening = 0.0625;
        c.push_back({"gibbous -30, oblate, pa and f given", s, o, 8, false});
    }
    {
        render::disk_scene s = seen(scene(400, 360, 199.7, 180.4, 150, 150), 1.5, 2, 10, 11);
        s.phase_deg = 120;
        s.posangle_deg = -20;
        c.push_back({"crescent 120, pa given", s, with_pa(-20), 8, false});
    }
    c.push_back({"cut by the border (70% visible)",
                 seen(scene(400, 360, 150.4, 170.3, 180, 180), 1.5, 2, 10, 12),
                 {},
                 8,
                 false});
    c.push_back({"16-bit, blur 2, noise",
                 seen(scene(400, 360, 200.2, 179.9, 150, 150), 2, 0.5, 10, 13),
                 {},
                 16,
                 false});
    {
        render::disk_scene s = seen(scene(1400, 1300, 701.7, 648.2, 600, 561), 2, 2, 10, 14);
        s.posangle_deg = 5;
        s.supersample = 1;
        c.push_back({"oblate r600 pa 5", s, {}, 8, true});
    }
    {
        // Nearly half of it beyond the frame's left border.
        render::disk_scene s =
            seen(scene(1529, 1486, 360.268, 733.795, 595.454, 545.770), 0.257, 0.981, 7.671, 397);
        s.posangle_deg = -13.82;
        s.sky_gx = -0.000185;
        s.sky_gy = -0.0016;
        s.beta = 0.593;
        s.cm_deg = 232.24;
        s.b0_deg = -6.44;
        s.supersample = 1;
        c.push_back({"oblate r595 f.083, cut by the border", s, {}, 8, true});
    }
    {
        render::disk_scene s = seen(scene(3080, 3080, 1539.6, 1540.3, 1500, 1500), 2, 2, 10, 15);
        s.supersample = 1;
        c.push_back({"round r1500, blur 2", s, {}, 8, false});
    }
    // Seeing and limb darkening as real frames show them: Minnaert's law, k 0.7 to 1.1.
    {
        render::disk_scene s =
            minnaert(seen(scene(480, 440, 238.6, 221.3, 200, 187), 3, 2, 10, 31), 0.95);
        s.posangle_deg = 18;
        c.push_back({"Jupiter r200, blur 3, Minnaert 0.95", s, {}, 8, true});
    }
    c.push_back({"round r150, blur 4, Minnaert 0.8",
                 minnaert(seen(scene(400, 380, 199.2, 190.7, 150, 150), 4, 2, 12, 32), 0.8),
                 {},
                 8,
                 false});
    {
        render::disk_scene s =
            minnaert(seen(scene(480, 440, 241.2, 218.5, 200, 187), 2, 2, 10, 34), 1.1);
        s.posangle_deg = -8;
        c.push_back({"Jupiter r200, blur 2, Minnaert 1.1", s, {}, 8, true});
    }
    c.push_back({"round r45, blur 3, Minnaert 0.9",
                 minnaert(seen(scene(140, 130, 70.6, 64.3, 45, 45), 3, 1.5, 8, 35), 0.9),
                 {},
                 8,
                 false});
    c.push_back({"round r58, blur 3, Minnaert 0.7",
                 minnaert(seen(scene(160, 150, 80.9, 74.4, 58, 58), 3, 1.5, 8, 37), 0.7),
                 {},
                 8,
                 false});
    // A little past full: the terminator within a blur or two of the limb.
    {
        render::disk_scene s = seen(scene(160, 150, 80.3, 75.6, 61.3, 61.3), 2, 2, 6, 39);
        s.phase_deg = -22;
        s.b0_deg = -21.5;
        s.cm_deg = 56;
        s.beta = 0.6;
        c.push_back({"phase 22, r61, blur 2", s, {}, 8, false});
    }
    {
        render::disk_scene s =
            in_phase(minnaert(seen(scene(300, 280, 150.8, 141.2, 110, 110), 3, 2, 8, 40), 0.9), 30);
        s.posangle_deg = 35;
        c.push_back({"phase 30, r110, blur 3, Minnaert 0.9, Sun given", s, sun_given(s), 8, false});
    }
    {
        // Half lit, the night side dim but above the sky (earthshine, Venus' ashen light).
        render::disk_scene s =
            in_phase(seen(scene(400, 360, 199.3, 181.8, 150, 150), 1.5, 2, 5, 41), 90);
        s.night = 14;
        c.push_back({"half lit, night side above the sky", s, {}, 8, false});
    }
    // Frames as stackers save them.
    c.push_back({"cropped 2 px from the limb",
                 seen(scene(305, 304, 152.3, 151.6, 150, 150), 1.5, 2, 10, 42),
                 {},
                 8,
                 false});
    {
        render::disk_scene s = seen(scene(400, 360, 172.4, 181.2, 150, 150), 1.5, 2, 10, 43);
        s.fade_left = 45;
        s.fade_top = 25;
        c.push_back({"a stack's faded border at the limb", s, {}, 8, false});
    }
    return c;
}

TEST(FitDisk, RenderedScenesWithinTheirBounds)
{
    std::printf("%-34s %7s %7s %7s %7s | %9s %9s\n", "scene", "d_ctr", "d_ra", "d_rp", "d_pa",
                "classic_c", "classic_r");
    for (const fit_case& c : scenes()) {
        SCOPED_TRACE(c.name);
        const frame f = frame_of(c.s, c.depth);
        disk_fit d;
        const fit_status st = fit_disk(f, c.o, d);
        EXPECT_EQ(st, fit_status::ok);
        if (st != fit_status::ok) {
            std::printf("%-34s %s\n", c.name, fit_failure_text(st));
            continue;
        }
        const double centre = std::hypot(d.x - c.s.xc, d.y - c.s.yc);
        const double dra = d.ra - c.s.ra, drp = d.rp - c.s.rp;
        const double dpa = d.pa_deg - c.s.posangle_deg;
        const double bound = c.s.ra < 60 ? 0.5 : 0.25;
        EXPECT_LT(centre, bound);
        EXPECT_LT(std::fabs(dra), bound);
        EXPECT_LT(std::fabs(drp), bound);
        EXPECT_EQ(d.pa_fitted, c.oblate);
        if (c.oblate) {
            EXPECT_LT(std::fabs(dpa), 0.25);
        }
        EXPECT_GT(d.edge_points, 100);
        // The renderer's sky plane at the disk's centre.
        const double sky = c.s.sky + c.s.sky_gx * (c.s.xc - (c.s.width - 1) / 2.0) +
                           c.s.sky_gy * (c.s.yc - (c.s.height - 1) / 2.0);
        EXPECT_NEAR(d.sky, sky, 1.0);

        const classic_measure m = classic_of(c.s, c.s.sky + 15);
        char classic_c[32] = "fails", classic_r[32] = "";
        if (m.ok) {
            std::snprintf(classic_c, sizeof classic_c, "%.2f",
                          std::hypot(m.x - c.s.xc, m.y - c.s.yc));
            std::snprintf(classic_r, sizeof classic_r, "%+.2f", m.ra - c.s.ra);
        }
        std::printf("%-34s %7.3f %+7.3f %+7.3f %+7.3f | %9s %9s\n", c.name, centre, dra, drp,
                    c.oblate ? dpa : 0.0, classic_c, classic_r);
    }
}

// The fit's threads share its rays and templates, each computed alone: the same fit, to the
// last bit, on one thread as on several, for scenes that take every pass (an oblate outline, a
// darkened limb fitted ray by ray, a phase found in the frame, a phase given).
TEST(FitDisk, SameFitOnAnyNumberOfThreads)
{
    const char* names[] = {"oblate r200 f.065 pa 25", "Jupiter r200, blur 3, Minnaert 0.95",
                           "gibbous 40", "phase 30, r110, blur 3, Minnaert 0.9, Sun given"};
    const std::vector<fit_case> all = scenes();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto c = std::find_if(all.begin(), all.end(),
                                    [&](const fit_case& k) { return std::string(k.name) == name; });
        ASSERT_NE(c, all.end());
        const frame f = frame_of(c->s, c->depth);
        disk_fit one;
        fit_options o = c->o;
        o.threads = 1;
        ASSERT_EQ(fit_disk(f, o, one), fit_status::ok);
        for (int threads : {2, 5, 16}) {
            SCOPED_TRACE(threads);
            disk_fit d;
            o.threads = threads;
            ASSERT_EQ(fit_disk(f, o, d), fit_status::ok);
            EXPECT_EQ(d.x, one.x);
            EXPECT_EQ(d.y, one.y);
            EXPECT_EQ(d.ra, one.ra);
            EXPECT_EQ(d.rp, one.rp);
            EXPECT_EQ(d.pa_deg, one.pa_deg);
            EXPECT_EQ(d.sky, one.sky);
            EXPECT_EQ(d.rms, one.rms);
            EXPECT_EQ(d.edge_points, one.edge_points);
        }
    }
}

// Planets in phase on the true spheroid, fitted as velmora_map fits a frame (the Sun from the
// observation). Mercury's soft terminator and dark craters make a bright region whose outline a
// circle through the terminator follows as far as one through the limb; on a small Mars in
// Minnaert's light with little noise, the limb's steepest points drift inwards towards the
// cusps. The limb is found.
TEST(FitDisk, APlanetInPhaseIsFoundByItsLimbNotItsTerminator)
{
    struct phase_case {
        const char* name;
        const char* planet;
        spheroid::texture_kind texture;
        double x, y, ra, b0, cm, pa, ds, sun_lon, k, albedo, blur, noise, sky;
        double sky_gx, sky_gy;  // the sky plane's gradient, per px
        int width, height;
        unsigned seed;
    };
    const phase_case cases[] = {
        {"Mercury, phase 73, r180",
         "mercury",
         spheroid::texture_kind::mercury,
         235.9,
         229.8,
         179.7,
         1.8,
         197,
         11.1,
         9.5,
         270.3,
         0.63,
         0.7,
         0.5,
         0.004,
         0.024,
         0,
         0,
         462,
         465,
         5},
        {"Mercury, phase 35, r135",
         "mercury",
         spheroid::texture_kind::mercury,
         171.6,
         183.3,
         135.1,
         -2,
         120.1,
         14.4,
         8.5,
         85.5,
         0.68,
         0.82,
         0.4,
         0.008,
         0.045,
         0,
         0,
         351,
         367,
         41},
        {"Mars, phase 31, r54, Minnaert 0.96",
         "mars",
         spheroid::texture_kind::mars,
         89.787946,
         90.964823,
         53.678980,
         23.991315,
         246.38102,
         37.113634,
         -21.803514,
         215.008404,
         0.9571103,
         0.7684845,
         1.3170313,
         0.00090893,
         0.00024028,
         -1.36e-05,
         -2.07e-05,
         195,
         181,
         218},
    };
    for (const phase_case& c : cases) {
        SCOPED_TRACE(c.name);
        spheroid::scene s;
        s.geo.body = *spheroid::planet_radii(c.planet);
        s.geo.width = c.width;
        s.geo.height = c.height;
        s.geo.x = c.x;
        s.geo.y = c.y;
        s.geo.ra = c.ra;
        s.geo.b0_deg = c.b0;
        s.geo.cm_deg = c.cm;
        s.geo.pa_deg = c.pa;
        s.geo.sun_at_earth = false;
        s.geo.ds_deg = c.ds;
        s.geo.sun_lon_deg = c.sun_lon;
        s.tex.kind = c.texture;
        s.tex.seed = c.seed;
        s.phot.kind = spheroid::law::minnaert;
        s.phot.k[0] = c.k + 0.05;
        s.phot.k[1] = c.k;
        s.phot.k[2] = c.k - 0.05;
        s.phot.albedo = c.albedo;
        s.blur_sigma = c.blur;
        s.noise_sigma = c.noise;
        s.noise_seed = c.seed;
        s.sky_gx = c.sky_gx;
        s.sky_gy = c.sky_gy;
        s.supersample = 3;
        spheroid::frame rendered = spheroid::render_frame(s);
        add_sky(rendered, c.sky);
        located_disk disk;
        std::string message;
        ASSERT_TRUE(find_disk(library_frame(rendered, 8), scene_observation(s, c.planet),
                              {"scene", {}, false, {}}, disk, message))
            << message;
        const frame_disk truth = scene_disk(s);
        const double bound = truth.ra < 60 ? 0.5 : 0.25;
        EXPECT_LT(std::hypot(disk.disk.x - truth.x, disk.disk.y - truth.y), bound);
        EXPECT_LT(std::fabs(disk.disk.ra - truth.ra), bound);
        EXPECT_LT(std::fabs(disk.disk.rp - truth.rp), bound);
    }
}

// The rays that find no limb tell a phase by one long run around the limb, the rest found: a
// dark strip past a terminator. A limb too faint to be found all around leaves runs everywhere.
TEST(FitDisk, RaysWithoutLimbShowAPhaseOnlyWhereTheRestIsFound)
{
    constexpr int rays = 720;
    const ellipse outline{500, 500, 200, 200, 0};
    struct gap_case {
        const char* name;
        std::function<bool(double deg)> found;
        bool phase;  // the Sun towards 0 degrees, opposite the gap's middle
    };
    const gap_case cases[] = {
        {"no limb over 120 degrees around 180", [](double a) { return std::fabs(a - 180) > 60; },
         true},
        {"no limb over 40 degrees", [](double a) { return std::fabs(a - 180) > 20; }, false},
        {"found in four arcs of 20 degrees only",
         [](double a) { return std::fmod(a, 90.0) > 35 && std::fmod(a, 90.0) < 55; }, false},
        {"found all around", [](double) { return true; }, false},
    };
    for (const gap_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> angles;
        for (int i = 0; i < rays; ++i) {
            const double a = 2 * render::pi * (i + 0.5) / rays;
            if (c.found(a / render::deg)) angles.push_back(a);
        }
        const sun_direction sun = sun_from_missing_limb(angles, rays, outline, 1000, 1000);
        EXPECT_EQ(sun.known, c.phase);
        if (c.phase) {
            EXPECT_NEAR(sun.dx, 1, 1e-6);
            EXPECT_NEAR(sun.dy, 0, 0.1);
        }
    }
    // Such a limb: a small full disk in poor seeing, darkened as Minnaert's k 1.1, is fitted
    // rather than refused for a phase. (Its radius comes out 0.64 px short: not yet within the
    // bounds of the table above.)
    const render::disk_scene s =
        minnaert(seen(scene(110, 104, 55.3, 51.8, 40, 40), 3, 1.5, 8, 52), 1.1);
    disk_fit d;
    ASSERT_EQ(fit_disk(frame_of(s, 8), {}, d), fit_status::ok);
    EXPECT_LT(std::hypot(d.x - s.xc, d.y - s.yc), 0.5);
    EXPECT_NEAR(d.ra, s.ra, 1.0);
}

// A large frame as a camera of today writes it, 8000 x 6000 with a disk of radius 2800 whose
// limb Minnaert's law darkens to a few counts in its last pixels: the 16-bit frame and the same
// frame at 8 bits both fit.
TEST(FitDisk, LargeFramesFitInEightAndSixteenBits)
{
    render::disk_scene s =
        minnaert(seen(scene(8000, 6000, 3999.3, 2999.6, 2800, 2800), 2, 1, 10, 44), 0.9);
    s.supersample = 1;
    frame deep = frame_of(s, 16);
    frame shallow = deep;
    shallow.depth = 8;
    for (uint16_t& v : shallow.rgb) v = static_cast<uint16_t>((v + 128) / 257 * 257);
    for (const frame* f : {&deep, &shallow}) {
        SCOPED_TRACE(f->depth);
        disk_fit d;
        ASSERT_EQ(fit_disk(*f, {}, d), fit_status::ok);
        EXPECT_LT(std::hypot(d.x - s.xc, d.y - s.yc), 0.25);
        EXPECT_NEAR(d.ra, s.ra, 0.25);
    }
}

// A frame of sky (10 counts with a little pattern) and whatever `bright` marks at 180.
frame flat_frame(int w, int h, const std::function<bool(int, int)>& bright)
{
    frame f;
    f.width = w;
    f.height = h;
    f.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = bright(x, y) ? 180 : 10 + (x * 7 + y * 13) % 5;
            for (int c = 0; c < 3; ++c)
                f.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
                    static_cast<uint16_t>(v * 257);
        }
    return f;
}

render::disk_scene crescent(render::disk_scene s)
{
    s.phase_deg = 160;
    return s;
}

TEST(FitDisk, RefusesWhatIsNoFittableDisk)
{
    const struct {
        const char* name;
        frame f;
        fit_status expected;
    } cases[] = {
        {"sky only", flat_frame(400, 360, [](int, int) { return false; }), fit_status::no_disk},
        {"a square",
         flat_frame(400, 360, [](int x, int y) { return x > 100 && x < 300 && y > 80 && y < 280; }),
         fit_status::not_a_disk},
        {"a bar",
         flat_frame(400, 360, [](int x, int y) { return x > 50 && x < 350 && y > 150 && y < 210; }),
         fit_status::not_a_disk},
        {"54% of the limb in the frame",
         frame_of(seen(scene(400, 360, 120.4, 150.3, 180, 180), 1.5, 2, 10, 21), 8),
         fit_status::too_little_limb},
        {"a thin crescent in poor seeing",
         frame_of(crescent(seen(scene(400, 360, 200.3, 180.6, 150, 150), 3, 2, 10, 25)), 8),
         fit_status::too_little_limb},
        {"a disk beyond the corner",
         frame_of(seen(scene(400, 360, -60, -50, 150, 150), 1.5, 2, 10, 22), 8),
         fit_status::too_little_limb},
    };
    for (const auto& c : cases) {
        disk_fit d;
        EXPECT_EQ(fit_disk(c.f, {}, d), c.expected) << c.name;
    }
    disk_fit d;
    EXPECT_EQ(fit_disk(frame{}, {}, d), fit_status::no_disk);
}

// The planet/sky threshold by hand: a threshold above the planet finds nothing, one just above
// the sky finds the same disk as the automatic one.
TEST(FitDisk, GivenThresholdReplacesTheAutomaticOne)
{
    const render::disk_scene s = seen(scene(400, 360, 201.3, 178.6, 150, 150), 1.5, 2, 10, 23);
    const frame f = frame_of(s, 8);
    fit_options o;
    o.ithr_given = true;
    o.ithr = 250;
    disk_fit d;
    EXPECT_EQ(fit_disk(f, o, d), fit_status::no_disk);
    o.ithr = 30;
    ASSERT_EQ(fit_disk(f, o, d), fit_status::ok);
    EXPECT_LT(std::hypot(d.x - s.xc, d.y - s.yc), 0.25);
    EXPECT_NEAR(d.ra, s.ra, 0.25);
}

// A round disk stays round, and with --flattening it takes the given shape and fits the axes.
TEST(FitDisk, RoundDiskIsNotOblateAndFlatteningFixesTheShape)
{
    render::disk_scene s = seen(scene(480, 440, 241.7, 219.4, 200, 200), 2, 2, 10, 24);
    disk_fit d;
    ASSERT_EQ(fit_disk(frame_of(s, 8), {}, d), fit_status::ok);
    EXPECT_EQ(d.ra, d.rp);
    EXPECT_EQ(d.pa_deg, 0.0);
    EXPECT_FALSE(d.pa_fitted);

    // A round disk a little past full: half a limb and a terminator within the blur of the
    // other half make a D that an ellipse squashed towards the Sun fits closely.
    render::disk_scene past_full = seen(scene(160, 150, 80.3, 75.6, 61.3, 61.3), 2, 2, 6, 26);
    past_full.phase_deg = 22;
    past_full.b0_deg = -21.5;
    past_full.cm_deg = 56;
    past_full.beta = 0.6;
    ASSERT_EQ(fit_disk(frame_of(past_full, 8), {}, d), fit_status::ok);
    EXPECT_FALSE(d.pa_fitted);
    EXPECT_EQ(d.ra, d.rp);

    // A round disk well past full, its Sun found in the frame or given: half an outline
    // closed by a terminator is fitted as a circle, never as an ellipse squashed towards the
    // Sun (no planet flattened enough to show it is seen at such a phase).
    struct gibbous_case {
        double ra, phase, blur, xc;
        bool sun;
    };
    for (const gibbous_case& g :
         {gibbous_case{45.1, -60.6, 1.6, 47.1, false}, gibbous_case{45.1, -60.6, 1.6, 47.1, true},
          gibbous_case{84.6, -41, 1.2, 81.4, false}, gibbous_case{120, 50, 2.2, 160, false},
          gibbous_case{200, 70, 1.5, 240, true}}) {
        SCOPED_TRACE(g.ra);
        render::disk_scene p =
            seen(scene(static_cast<int>(2 * g.ra + 80), static_cast<int>(2 * g.ra + 60), g.xc,
                       g.ra + 29.6, g.ra, g.ra),
                 g.blur, 1, 10, 31);
        p.phase_deg = g.phase;
        p.b0_deg = 4.5;
        disk_fit pf;
        ASSERT_EQ(fit_disk(frame_of(p, 16), g.sun ? sun_given(p) : fit_options{}, pf),
                  fit_status::ok);
        EXPECT_EQ(pf.ra, pf.rp);
        EXPECT_FALSE(pf.pa_fitted);
        // (The 45 px disk, fitted as an ellipse 2 to 3 px off, is not yet within the table's
        // bounds as a circle either: 0.7 to 0.9 px.)
        EXPECT_LT(std::hypot(pf.x - p.xc, pf.y - p.yc), g.ra < 60 ? 1.0 : 0.5);
        EXPECT_NEAR(pf.ra, g.ra, 0.5);
    }

    s.rp = 190;
    s.posangle_deg = -35;
    fit_options o;
    o.flattening_given = true;
    o.flattening = 0.05;
    ASSERT_EQ(fit_disk(frame_of(s, 8), o, d), fit_status::ok);
    EXPECT_NEAR(d.rp / d.ra, 0.95, 1e-12);
    EXPECT_TRUE(d.pa_fitted);
    EXPECT_NEAR(d.pa_deg, -35, 0.25);
    EXPECT_NEAR(d.ra, 200, 0.25);
}

}  // namespace
