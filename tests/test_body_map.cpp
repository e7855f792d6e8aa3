// velmora_map on the true spheroid: frames of the independent renderer
// (tools/render_spheroid.h) mapped back, rows in planetographic and
// planetocentric latitude, against a mapper that knows the true geometry;
// thin lines on the rows of their latitudes; Saturn's rings and their shadow
// left out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "json_fields.h"
#include "map_layout.h"
#include "map_metadata.h"
#include "read_map_image.h"
#include "render_spheroid.h"
#include "run_program.h"

namespace
{

struct body_case {
    const char* planet;
    spheroid::texture_kind texture;
    bool rings;
    double b0, cm, pa;
    spheroid::map_kind layout;
    spheroid::latitude_kind latitude;
};

spheroid::scene scene_of(const body_case& c)
{
    spheroid::scene s;
    s.geo.width = 420;
    s.geo.height = 360;
    s.geo.x = 209.5;
    s.geo.y = 179.75;
    s.geo.ra = c.rings ? 80 : 150;
    s.geo.body = *spheroid::planet_radii(c.planet);
    s.geo.b0_deg = c.b0;
    s.geo.cm_deg = c.cm;
    s.geo.pa_deg = c.pa;
    s.geo.rings = c.rings;
    s.tex.kind = c.texture;
    return s;
}

spheroid::map_layout layout_of(const body_case& c, double gpp)
{
    if (c.layout == spheroid::map_kind::equatorial) return spheroid::equatorial_layout(gpp);
    const int half = static_cast<int>(45 / gpp + 0.5);  // --min-lat 45
    return spheroid::polar_layout(c.layout, gpp, 2 * half);
}

const char* layout_word(spheroid::map_kind k)
{
    return k == spheroid::map_kind::equatorial    ? "equatorial"
           : k == spheroid::map_kind::north_polar ? "north"
                                                  : "south";
}

// The frame's disk as the renderer draws it: centre, ra and the apparent rp.
std::string disk_text(const spheroid::scene& s)
{
    char text[160];
    std::snprintf(text, sizeof text, "%.17g,%.17g,%.17g,%.17g", s.geo.x, s.geo.y, s.geo.ra,
                  spheroid::apparent_polar_radius(s.geo));
    return text;
}

// velmora_map of the frame file with the exact geometry given; the map's
// samples on 0...1 and its data mask.
struct mapped {
    std::vector<double> rgb;
    std::vector<uint8_t> data;
    std::string record;
};

mapped map_frame(const std::string& frame, const body_case& c, const spheroid::scene& s,
                 const char* latitude, double gpp, const std::string& map, bool give_disk = true)
{
    char cm[32], b0[32], pa[32], g[32];
    std::snprintf(cm, sizeof cm, "%.17g", c.cm);
    std::snprintf(b0, sizeof b0, "%.17g", c.b0);
    std::snprintf(pa, sizeof pa, "%.17g", c.pa);
    std::snprintf(g, sizeof g, "%.17g", gpp);
    std::vector<std::string> args = {"--planet",     c.planet,
                                     "--cm",         cm,
                                     "--b0",         b0,
                                     "--pa",         pa,
                                     "--gpp",        g,
                                     "--latitude",   latitude,
                                     "--projection", layout_word(c.layout),
                                     "--min-lat",    "45",
                                     "--delta",      "90"};
    if (give_disk) {
        args.push_back("--disk");
        args.push_back(disk_text(s));
    }
    args.push_back(frame);
    args.push_back(map);
    mapped m;
    const run_result r = run_program(VELMORA_MAP_BIN, args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.status != 0) return m;
    map_raster raster;
    std::string error;
    EXPECT_TRUE(read_map_image(map.c_str(), raster, error)) << error;
    m.data.assign(raster.data.begin(), raster.data.end());
    m.rgb.resize(raster.data.size() * 3);
    for (size_t k = 0; k < m.rgb.size(); k++) m.rgb[k] = raster.sample(k) / 65535.0;
    m.record = read_file(map + ".json");
    return m;
}

struct comparison {
    double ours = 0, ideal = 0;
    size_t pixels = 0;
};

// PSNR against the texture over the pixels both the truth and the map show,
// clear of the limb (mu above 0.2), for the map and for the mapper that knows
// the true geometry.
comparison compare(const spheroid::frame& f, const spheroid::scene& s, const spheroid::map_truth& t,
                   const mapped& m)
{
    std::vector<uint8_t> mask(t.shown.size(), 0);
    comparison c;
    for (size_t p = 0; p < mask.size(); p++) {
        mask[p] = t.shown[p] && p < m.data.size() && m.data[p];
        c.pixels += mask[p];
    }
    const std::vector<double> ideal = spheroid::sample_at_truth(f, s, t, false);
    c.ours = spheroid::psnr(t.rgb, m.rgb, mask);
    c.ideal = spheroid::psnr(t.rgb, ideal, mask);
    return c;
}

TEST(BodyMap, RoundTripsAsWellAsTheTrueGeometryAllows)
{
    using spheroid::latitude_kind;
    using spheroid::map_kind;
    using spheroid::texture_kind;
    const body_case cases[] = {
        {"jupiter", texture_kind::banded, false, -27, 120, 15, map_kind::equatorial,
         latitude_kind::graphic},
        {"jupiter", texture_kind::banded, false, -3, 300, -20, map_kind::equatorial,
         latitude_kind::graphic},
        {"jupiter", texture_kind::banded, false, 12, 40, 100, map_kind::equatorial,
         latitude_kind::centric},
        {"jupiter", texture_kind::banded, false, 27, 200, 0, map_kind::south_polar,
         latitude_kind::graphic},
        {"jupiter", texture_kind::banded, false, -20, 10, -30, map_kind::north_polar,
         latitude_kind::centric},
        {"saturn", texture_kind::saturn, false, 26, 90, 5, map_kind::equatorial,
         latitude_kind::graphic},
        {"saturn", texture_kind::saturn, false, -15, 250, -170, map_kind::north_polar,
         latitude_kind::graphic},
        {"saturn", texture_kind::saturn, true, -22, 30, 8, map_kind::equatorial,
         latitude_kind::graphic},
        {"saturn", texture_kind::saturn, true, 18, 160, 0, map_kind::south_polar,
         latitude_kind::centric},
        {"mars", texture_kind::mars, false, 24, 320, 35, map_kind::equatorial,
         latitude_kind::graphic},
        {"venus", texture_kind::venus, false, -2, 180, 0, map_kind::equatorial,
         latitude_kind::centric},
    };
    const std::string dir = make_temp_dir();
    const double gpp = 0.5;
    for (const body_case& c : cases) {
        const spheroid::scene s = scene_of(c);
        SCOPED_TRACE(std::string(c.planet) + (c.rings ? " rings" : "") + " B0 " +
                     std::to_string(c.b0) + " " + layout_word(c.layout));
        const spheroid::frame f = spheroid::render_frame(s);
        ASSERT_GT(f.width, 0);
        const std::string frame = dir + "/frame.png";
        ASSERT_EQ(spheroid::write_frame(frame, f, {}), "");
        const char* latitude = c.latitude == latitude_kind::graphic ? "graphic" : "centric";
        const spheroid::map_truth truth =
            spheroid::ideal_map(s, layout_of(c, gpp), c.latitude, 0.2);
        // Saturn's rings are left out whether the scene draws them or not.
        spheroid::scene ringed = s;
        ringed.geo.rings = std::string(c.planet) == "saturn";
        const spheroid::map_truth clear =
            spheroid::ideal_map(ringed, layout_of(c, gpp), c.latitude, 0.2);
        const mapped ours = map_frame(frame, c, s, latitude, gpp, dir + "/map.png");
        ASSERT_FALSE(ours.data.empty());
        const comparison got = compare(f, s, truth, ours);
        // The classic stretched sphere on the same frame, for comparison.
        const mapped classic = map_frame(frame, c, s, "classic", gpp, dir + "/classic.png");
        const comparison old = compare(f, s, truth, classic);
        std::printf(
            "%-8s %-5s B0 %6.1f %-10s %-7s  ours %6.2f dB  ideal %6.2f dB  classic "
            "%6.2f dB  (%zu px)\n",
            c.planet, c.rings ? "rings" : "", c.b0, layout_word(c.layout), latitude, got.ours,
            got.ideal, old.ours, got.pixels);
        EXPECT_GT(got.pixels, clear.shown_count() * 95 / 100);
        EXPECT_GE(got.ours, got.ideal - 0.5);
        map_metadata record;
        std::string why;
        ASSERT_TRUE(parse_map_metadata(ours.record, record, why)) << why;
        EXPECT_EQ(latitude_name(record.latitude), std::string(latitude));
        ASSERT_TRUE(record.flattening);
        EXPECT_NEAR(*record.flattening, 1 - s.geo.body.c_km / s.geo.body.a_km, 1e-12);
    }
}

// Saturn with its rings, the disk fitted: the globe's centre found beside
// the ring system, no map pixel taken from a ring or from the rings' shadow,
// the rest of the visible globe mapped.
TEST(BodyMap, SaturnsRingsAndTheirShadowAreNoData)
{
    using spheroid::latitude_kind;
    const std::string dir = make_temp_dir();
    const double gpp = 0.5;
    struct ring_case {
        double b0, ds, sun_lon, blur;
    };
    for (const ring_case& rc : {ring_case{-22, 24, 26, 1.0}, ring_case{12, -9, 33, 1.5}}) {
        const body_case c = {"saturn",
                             spheroid::texture_kind::saturn,
                             true,
                             rc.b0,
                             30,
                             8,
                             spheroid::map_kind::equatorial,
                             latitude_kind::graphic};
        spheroid::scene s = scene_of(c);
        s.geo.width = 600;
        s.geo.height = 380;
        s.geo.x = 300.25;
        s.geo.y = 190.5;
        s.geo.ra = 110;
        s.geo.sun_at_earth = false;
        s.geo.ds_deg = rc.ds;
        s.geo.sun_lon_deg = rc.sun_lon;
        s.blur_sigma = rc.blur;
        s.sky = 0.02;
        SCOPED_TRACE("B0 " + std::to_string(rc.b0));
        const spheroid::frame f = spheroid::render_frame(s);
        ASSERT_GT(f.width, 0);
        const std::string frame = dir + "/saturn.png";
        ASSERT_EQ(spheroid::write_frame(frame, f, {}), "");
        char sun[64];
        std::snprintf(sun, sizeof sun, "%.17g,%.17g", rc.sun_lon, rc.ds);
        char b0[32];
        std::snprintf(b0, sizeof b0, "%.17g", rc.b0);
        const std::string map = dir + "/saturn_map.png";
        const run_result r = run_program(
            VELMORA_MAP_BIN, {"--planet", "saturn", "--cm", "30", "--b0", b0, "--pa", "8", "--sun",
                              sun, "--gpp", "0.5", "--photometry", "none", frame, map});
        ASSERT_EQ(r.status, 0) << r.err;
        map_metadata record;
        std::string why;
        ASSERT_TRUE(parse_map_metadata(read_file(map + ".json"), record, why)) << why;
        ASSERT_TRUE(record.frame);
        EXPECT_LT(std::hypot(record.frame->disk.x - s.geo.x, record.frame->disk.y - s.geo.y), 0.25);
        EXPECT_NEAR(record.frame->disk.ra, s.geo.ra, 0.5);
        // velmora_fit told the planet, its tilt and axis fits the globe the
        // same way; without them the ring system is no disk.
        const run_result fit = run_program(
            VELMORA_FIT_BIN, {"--json", "--planet", "saturn", "--b0", b0, "--pa", "8", frame});
        ASSERT_EQ(fit.status, 0) << fit.err;
        EXPECT_LT(std::hypot(json_field_number(fit.out, "x") - s.geo.x,
                             json_field_number(fit.out, "y") - s.geo.y),
                  0.25)
            << fit.out;
        EXPECT_EQ(run_program(VELMORA_FIT_BIN, {frame}).status, 1);
        map_raster raster;
        ASSERT_TRUE(read_map_image(map.c_str(), raster, why)) << why;
        const spheroid::map_truth truth =
            spheroid::ideal_map(s, spheroid::equatorial_layout(gpp), latitude_kind::graphic, 0.0);
        // What the blur spreads from a ring or its shadow, a pixel around.
        const std::vector<uint8_t> ringy =
            spheroid::near_touches(f,
                                   spheroid::touch_bit(spheroid::holds::ring_over_globe) |
                                       spheroid::touch_bit(spheroid::holds::ring_over_sky) |
                                       spheroid::touch_bit(spheroid::holds::globe_in_ring_shadow),
                                   0);
        size_t from_rings = 0, mapped = 0, clear = 0, clear_mapped = 0;
        for (size_t p = 0; p < raster.data.size(); p++) {
            const int x = static_cast<int>(std::lround(truth.x[p]));
            const int y = static_cast<int>(std::lround(truth.y[p]));
            const bool inside = x >= 0 && y >= 0 && x < f.width && y < f.height;
            const bool ring = inside && ringy[static_cast<size_t>(y) * f.width + x];
            if (raster.data[p]) {
                mapped++;
                from_rings += ring;
            }
            if (truth.shown[p] && truth.mu[p] > 0.2 && truth.mu0[p] > 0.1 && inside) {
                clear++;
                clear_mapped += raster.data[p] != 0;
            }
        }
        EXPECT_EQ(from_rings, 0u) << mapped;
        EXPECT_GT(clear_mapped, clear * 97 / 100) << clear;
    }
}

// Thin dark lines drawn at known latitudes (planetographic, or
// planetocentric for a planetocentric map) come out on the rows of those
// latitudes: the darkest point of each line, found to a fraction of a row
// in the columns near the central meridian, within a tenth of a row.
TEST(BodyMap, LinesLieOnTheRowsOfTheirLatitudes)
{
    using spheroid::latitude_kind;
    const std::string dir = make_temp_dir();
    const double gpp = 0.25;
    // B0 25 turns the north away: these lines are all seen within 60 degrees
    // of the disk centre on the central meridian.
    const std::vector<double> lats = {-60, -45, -30, -15, 0, 15, 30};
    for (const latitude_kind kind : {latitude_kind::graphic, latitude_kind::centric}) {
        const body_case c = {"jupiter", spheroid::texture_kind::lines,  false, 25, 100,
                             20,        spheroid::map_kind::equatorial, kind};
        spheroid::scene s = scene_of(c);
        s.geo.width = s.geo.height = 500;
        s.geo.x = 249.5;
        s.geo.y = 250.25;
        s.geo.ra = 220;
        s.tex.line_lats_deg = lats;
        s.tex.line_sigma_deg = 0.3;
        s.tex.line_rows = kind;
        const spheroid::frame f = spheroid::render_frame(s);
        const std::string frame = dir + "/lines.png";
        ASSERT_EQ(spheroid::write_frame(frame, f, {}), "");
        const char* word = kind == latitude_kind::graphic ? "graphic" : "centric";
        const mapped m = map_frame(frame, c, s, word, gpp, dir + "/lines_map.png");
        ASSERT_FALSE(m.data.empty());
        const int w = equatorial_map_width(gpp), h = equatorial_map_height(gpp);
        for (const double lat : lats) {
            const double expected = h / 2 - lat / gpp;
            double sum = 0;
            int n = 0;
            for (int j = 0; j < w; j++) {
                const double lon = (w - j) * gpp;
                if (std::fabs(std::remainder(lon - c.cm, 360.0)) > 40) continue;
                const int i0 = static_cast<int>(std::lround(expected));
                auto green = [&](int i) { return m.rgb[(static_cast<size_t>(i) * w + j) * 3 + 1]; };
                bool whole = true;
                for (int i = i0 - 4; i <= i0 + 4; i++)
                    whole = whole && m.data[static_cast<size_t>(i) * w + j];
                if (!whole) continue;
                int best = i0 - 3;
                for (int i = i0 - 3; i <= i0 + 3; i++)
                    if (green(i) < green(best)) best = i;
                if (best == i0 - 3 || best == i0 + 3) continue;
                // The minimum of the parabola through the darkest row and its neighbours.
                const double a = green(best - 1), b = green(best), cc = green(best + 1);
                const double den = a - 2 * b + cc;
                sum += best + (den > 0 ? 0.5 * (a - cc) / den : 0);
                n++;
            }
            ASSERT_GT(n, 50) << lat;
            EXPECT_NEAR(sum / n, expected, 0.1) << word << " latitude " << lat;
        }
    }
}

}  // namespace
