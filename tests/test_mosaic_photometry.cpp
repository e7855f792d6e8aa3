// velmora_mosaic with the limb darkening taken out: a rendered night of
// frames with Minnaert's law, mapped with the law fitted to each frame (the
// default), left in, and fitted to the whole night at once (--photometry);
// the k of the joint fit against the k drawn, and the brightness steps
// where one map's coverage ends against the planet's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "albedo_maps.h"
#include "image_files.h"
#include "json_read.h"
#include "map_emission.h"
#include "map_metadata.h"
#include "read_map_image.h"
#include "render_spheroid.h"
#include "run_program.h"

namespace
{

constexpr double gpp = 0.5;

std::string num(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

struct night_plan {
    std::string planet;
    spheroid::texture texture;
    double k[3];
    std::vector<double> cms, phases;  // one a frame
    double b0 = 0;
    double radius = 150;
    double albedo = 0.9;
};

struct night {
    std::string dir;
    std::vector<spheroid::scene> scenes;
    std::vector<std::string> frames;
};

night render_night(const night_plan& p)
{
    night n;
    n.dir = make_temp_dir();
    for (size_t f = 0; f < p.cms.size(); f++) {
        spheroid::scene s;
        s.geo.width = static_cast<int>(2.6 * p.radius) + 30;
        s.geo.height = static_cast<int>(2.6 * p.radius) + 20;
        s.geo.x = (s.geo.width - 1) / 2.0 + 0.25;
        s.geo.y = (s.geo.height - 1) / 2.0 - 0.5;
        s.geo.ra = p.radius;
        s.geo.body = *spheroid::planet_radii(p.planet);
        s.geo.b0_deg = p.b0;
        s.geo.cm_deg = p.cms[f];
        s.geo.pa_deg = 0;
        s.geo.sun_at_earth = false;
        s.geo.ds_deg = -p.b0;
        s.geo.sun_lon_deg = std::fmod(p.cms[f] - p.phases[f] + 720, 360.0);
        s.tex = p.texture;
        s.phot.kind = spheroid::law::minnaert;
        for (int c = 0; c < 3; c++) s.phot.k[c] = p.k[c];
        s.phot.albedo = p.albedo;
        s.blur_sigma = 1;
        s.noise_sigma = 0.002;
        s.noise_seed = 10 + f;
        const std::string frame = n.dir + "/frame" + std::to_string(f) + ".png";
        EXPECT_EQ(spheroid::write_frame(frame, spheroid::render_frame(s), {}), "");
        n.scenes.push_back(s);
        n.frames.push_back(frame);
    }
    return n;
}

// velmora_map of every frame with its true geometry and disk; the maps' names.
std::vector<std::string> map_night(const night& n, const std::string& planet,
                                   const std::vector<std::string>& extra, const std::string& tag)
{
    std::vector<std::string> maps;
    for (size_t f = 0; f < n.frames.size(); f++) {
        const spheroid::scene& s = n.scenes[f];
        std::vector<std::string> args = {"--planet",
                                         planet,
                                         "--cm",
                                         num(s.geo.cm_deg),
                                         "--b0",
                                         num(s.geo.b0_deg),
                                         "--pa",
                                         "0",
                                         "--sun",
                                         num(s.geo.sun_lon_deg) + "," + num(s.geo.ds_deg),
                                         "--disk",
                                         num(s.geo.x) + "," + num(s.geo.y) + "," + num(s.geo.ra) +
                                             "," + num(spheroid::apparent_polar_radius(s.geo)),
                                         "--gpp",
                                         num(gpp)};
        args.insert(args.end(), extra.begin(), extra.end());
        const std::string map = n.dir + "/" + tag + std::to_string(f) + ".png";
        args.insert(args.end(), {n.frames[f], map});
        const run_result r = run_program(VELMORA_MAP_BIN, args);
        EXPECT_EQ(r.status, 0) << r.err;
        maps.push_back(map);
    }
    return maps;
}

struct mosaic {
    run_result run;
    map_raster pixels;
    map_metadata record;
};

mosaic combine(const std::vector<std::string>& maps, const std::vector<std::string>& options,
               const std::string& out)
{
    std::vector<std::string> args = options;
    args.push_back(out);
    args.insert(args.end(), maps.begin(), maps.end());
    mosaic m;
    m.run = run_program(VELMORA_MOSAIC_BIN, args);
    if (m.run.status != 0) return m;
    std::string error;
    EXPECT_TRUE(read_map_image(out.c_str(), m.pixels, error)) << error;
    EXPECT_TRUE(parse_map_metadata(read_file(out + ".json"), m.record, error)) << error;
    return m;
}

// Where map m counts in the mosaic: it holds data and sees the pixel within
// the mosaic's emission limit (75 degrees).
std::vector<uint8_t> own_area(const std::string& map, const spheroid::scene& s, double flattening)
{
    map_raster r;
    std::string error;
    EXPECT_TRUE(read_map_image(map.c_str(), r, error)) << error;
    std::vector<double> mu;
    const map_grid g = make_map_grid(map_layout::equatorial, gpp, 45);
    map_emission_cosines(g, s.geo.cm_deg, s.geo.b0_deg, mu, latitude_kind::graphic, flattening);
    std::vector<uint8_t> area(mu.size());
    const double min_mu = std::cos(75 * 3.14159265358979323846 / 180);
    for (size_t k = 0; k < area.size(); k++) area[k] = r.data[k] && mu[k] >= min_mu;
    return area;
}

// The mean brightness just outside minus just inside the edge of a map's
// area (6 px each side along the edge's normal, channels averaged, full
// scale 255), averaged along the whole edge, in the mosaic and in the
// planet's own surface there (the texture times the albedo).
struct edge_step {
    double mosaic = 0, planet = 0;
    long long points = 0;
};

edge_step step_at_edge(const std::vector<uint8_t>& area, const map_raster& m,
                       const std::vector<double>& surface)
{
    const int w = m.width, h = m.height;
    auto at = [&](int x, int y) { return static_cast<size_t>(y) * w + ((x % w + w) % w); };
    // The area's indicator smoothed over 7 x 7 pixels: its gradient is the
    // edge's inward normal.
    auto smooth = [&](int x, int y) {
        int n = 0;
        for (int dy = -3; dy <= 3; dy++)
            for (int dx = -3; dx <= 3; dx++) {
                const int yy = std::clamp(y + dy, 0, h - 1);
                n += area[at(x + dx, yy)];
            }
        return n;
    };
    edge_step e;
    for (int y = 8; y < h - 8; y++)
        for (int x = 0; x < w; x++) {
            if (!area[at(x, y)]) continue;
            const bool edge = !area[at(x - 1, y)] || !area[at(x + 1, y)] || !area[at(x, y - 1)] ||
                              !area[at(x, y + 1)];
            if (!edge) continue;
            const double gx = smooth(x + 1, y) - smooth(x - 1, y);
            const double gy = smooth(x, y + 1) - smooth(x, y - 1);
            const double len = std::hypot(gx, gy);
            if (!(len > 0)) continue;
            double in = 0, out = 0, pin = 0, pout = 0;
            bool whole = true;
            for (int t = 1; t <= 6 && whole; t++)
                for (const int side : {1, -1}) {
                    const int sx = static_cast<int>(std::lround(x + side * t * gx / len));
                    const int sy = static_cast<int>(std::lround(y + side * t * gy / len));
                    if (sy < 0 || sy >= h || !m.data[at(sx, sy)]) {
                        whole = false;
                        break;
                    }
                    const size_t k = at(sx, sy);
                    double v = 0, p = 0;
                    for (int c = 0; c < 3; c++) {
                        v += m.sample(3 * k + c) / 65535.0 * 255 / 3;
                        p += surface[3 * k + c] * 255 / 3;
                    }
                    (side > 0 ? in : out) += v / 6;
                    (side > 0 ? pin : pout) += p / 6;
                }
            if (!whole) continue;
            e.mosaic += out - in;
            e.planet += pout - pin;
            e.points++;
        }
    if (e.points > 0) {
        e.mosaic /= e.points;
        e.planet /= e.points;
    }
    return e;
}

// One frame cannot tell Mars's or Mercury's markings from limb darkening;
// the same places seen at other angles can. Six frames: Mars over five hours
// of one night, Mercury over ten days (its phase grows, its CM moves 6 degrees
// a day). k comes within 0.03 of the truth in each channel, inside its
// uncertainty; maps already divided by each frame's own fit give the night
// the same k. (Jupiter's night: below, with the steps.)
TEST(MosaicPhotometry, JointFitOfANight)
{
    night_plan mars;
    mars.planet = "mars";
    mars.texture = image_texture(mars_albedo_map(0.5));
    mars.k[0] = 0.85;
    mars.k[1] = 0.8;
    mars.k[2] = 0.7;
    mars.cms = {300, 315, 330, 345, 0, 15};
    mars.phases = {25, 25, 25, 25, 25, 25};
    mars.b0 = -20;
    mars.radius = 100;
    night_plan mercury;
    mercury.planet = "mercury";
    mercury.texture = image_texture(mercury_albedo_map(0.5));
    mercury.k[0] = mercury.k[1] = mercury.k[2] = 0.7;
    mercury.cms = {100, 112, 124, 136, 148, 160};
    mercury.phases = {40, 45, 50, 55, 60, 65};
    mercury.b0 = 1;
    mercury.radius = 100;
    for (const night_plan& p : {mars, mercury}) {
        SCOPED_TRACE(p.planet);
        const night n = render_night(p);
        const std::vector<std::string> raw =
            map_night(n, p.planet, {"--photometry", "none"}, "raw");
        const mosaic joint = combine(raw, {"--photometry"}, n.dir + "/joint.png");
        ASSERT_EQ(joint.run.status, 0) << joint.run.err;
        ASSERT_TRUE(joint.record.photometry);
        const photometry_record& j = *joint.record.photometry;
        EXPECT_EQ(j.law, law_kind::minnaert);
        EXPECT_TRUE(j.fitted);
        std::printf(
            "%-8s night of %zu: k %.4f %.4f %.4f (+- %.4f %.4f %.4f), true %.2f %.2f %.2f\n",
            p.planet.c_str(), raw.size(), j.k[0], j.k[1], j.k[2], j.k_error[0], j.k_error[1],
            j.k_error[2], p.k[0], p.k[1], p.k[2]);
        for (int c = 0; c < 3; c++) {
            EXPECT_NEAR(j.k[c], p.k[c], 0.03) << "channel " << c;
            EXPECT_LE(std::fabs(j.k[c] - p.k[c]), j.k_error[c]) << "channel " << c;
        }
        if (p.planet != "mars") continue;
        // Each map divided by its own frame's k: the night undoes it first.
        const std::vector<std::string> fitted = map_night(n, p.planet, {}, "fitted");
        const mosaic again = combine(fitted, {"--photometry"}, n.dir + "/again.png");
        ASSERT_EQ(again.run.status, 0) << again.run.err;
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(again.record.photometry->k[c], j.k[c], 0.005) << "channel " << c;
    }
}

// Where one map's coverage ends inside the mosaic, the mosaic steps by what
// the planet's surface itself does there and by what the maps disagree on:
// a map that keeps its limb darkening is dimmer near its edge than the maps
// beyond it. Along each map's edge, the mean step (6 px each side) of the
// mosaic of corrected maps stays within twice the surface's own and within
// half a count of it; the uncorrected mosaic's lies a count or more beside it.
// The night's own k (--photometry) comes within 0.03 of the truth.
TEST(MosaicPhotometry, StepsWhereMapsEnd)
{
    night_plan p;
    p.planet = "jupiter";
    p.texture.kind = spheroid::texture_kind::banded;
    p.k[0] = 0.95;
    p.k[1] = 0.9;
    p.k[2] = 0.85;
    p.cms = {0, 60, 120, 180, 240, 300};
    p.phases = {10, 10, 10, 10, 10, 10};
    p.b0 = -2;
    const night n = render_night(p);
    const std::vector<std::string> fitted = map_night(n, "jupiter", {}, "fitted");
    const std::vector<std::string> raw = map_night(n, "jupiter", {"--photometry", "none"}, "raw");
    const mosaic corrected = combine(fitted, {}, n.dir + "/corrected.png");
    const mosaic uncorrected = combine(raw, {}, n.dir + "/uncorrected.png");
    const mosaic joint = combine(raw, {"--photometry"}, n.dir + "/joint.png");
    ASSERT_EQ(corrected.run.status, 0) << corrected.run.err;
    ASSERT_EQ(uncorrected.run.status, 0) << uncorrected.run.err;
    ASSERT_EQ(joint.run.status, 0) << joint.run.err;
    ASSERT_TRUE(joint.record.photometry);
    for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(joint.record.photometry->k[c], p.k[c], 0.03) << "channel " << c;
        EXPECT_LE(std::fabs(joint.record.photometry->k[c] - p.k[c]),
                  joint.record.photometry->k_error[c]);
    }

    const double flattening = *corrected.record.flattening;
    const spheroid::map_truth truth = spheroid::ideal_map(
        n.scenes[0], spheroid::equatorial_layout(gpp), spheroid::latitude_kind::graphic, 0);
    std::vector<double> surface(truth.rgb.size());
    for (size_t k = 0; k < surface.size(); k++) surface[k] = truth.rgb[k] * p.albedo;
    double beside = 0;
    for (size_t f = 0; f < fitted.size(); f++) {
        const std::vector<uint8_t> own = own_area(fitted[f], n.scenes[f], flattening);
        const std::vector<uint8_t> own_raw = own_area(raw[f], n.scenes[f], flattening);
        const edge_step a = step_at_edge(own, corrected.pixels, surface);
        const edge_step b = step_at_edge(own_raw, uncorrected.pixels, surface);
        const edge_step c = step_at_edge(own, joint.pixels, surface);
        std::printf(
            "map %zu edge (%lld px): planet %+.3f  corrected %+.3f  joint %+.3f  "
            "uncorrected %+.3f (planet %+.3f, %lld px)\n",
            f + 1, a.points, a.planet, a.mosaic, c.mosaic, b.mosaic, b.planet, b.points);
        ASSERT_GT(a.points, 300);
        for (const edge_step& e : {a, c}) {
            EXPECT_LE(std::fabs(e.mosaic), 2 * std::fabs(e.planet) + 0.1) << "map " << f + 1;
            EXPECT_LE(std::fabs(e.mosaic - e.planet), 0.5) << "map " << f + 1;
        }
        beside += (b.mosaic - b.planet) / fitted.size();
    }
    EXPECT_GE(beside, 0.8);
}

// What the night cannot be fitted from: a map without the Sun in its record,
// maps that share too little of the surface.
TEST(MosaicPhotometry, RefusesNightsItCannotFit)
{
    night_plan p;
    p.planet = "jupiter";
    p.texture.kind = spheroid::texture_kind::banded;
    p.k[0] = p.k[1] = p.k[2] = 0.9;
    p.cms = {0, 180};
    p.phases = {5, 5};
    p.radius = 60;
    const night n = render_night(p);
    const std::vector<std::string> maps = map_night(n, "jupiter", {}, "map");
    const std::string out = n.dir + "/night.png";
    const mosaic apart = combine(maps, {"--photometry"}, out);
    EXPECT_EQ(apart.run.status, 1);
    EXPECT_EQ(apart.run.err.rfind("Photometry of the night can't be fitted: only ", 0), 0u)
        << apart.run.err;
    EXPECT_NE(apart.run.err.find("without --photometry"), std::string::npos) << apart.run.err;
    EXPECT_FALSE(file_exists(out));
    // The same maps as they are.
    EXPECT_EQ(combine(maps, {}, out).run.status, 0);

    // A map whose record does not say where the Sun was: one without a record
    // of its own (its text chunk taken out) and a sidecar
    // written by hand.
    const std::string bare = n.dir + "/bare.png";
    write_file(bare, png_without_texts(read_file(maps[0])));
    write_file(bare + ".json", R"({"planet": "jupiter", "cm": 0, "b0": 0, "gpp": 0.5, )"
                               R"("latitude": "graphic", "flattening": 0.0648743915403122})");
    const mosaic no_sun = combine({maps[0], bare}, {"--photometry"}, n.dir + "/no_sun.png");
    EXPECT_EQ(no_sun.run.status, 1);
    EXPECT_EQ(no_sun.run.err, "Map " + bare +
                                  " has no record of the Sun's direction: --photometry needs the "
                                  "sidecars velmora_map writes with the planet's ephemeris or "
                                  "--sun.\n");
}

}  // namespace
