// Frames that show the planet turned or mirrored: the lighting test of the
// library on frames of the independent renderer (tools/render_spheroid.h),
// and velmora_map refusing such frames, mapping them with the option that
// says how they are stored, or as given with --no-orientation-check; an
// overexposed disk warned about.
//
// The bounds of navigation/frame_orientation.h come from a wider sweep of the
// same scenes: Jupiter (r 50 to 150 px, blur 1.5 to 2.5 px, the centre 0.5 px
// off), Mars (r 60 and 120 px, blur up to 3 px, 8-bit, noise 2 %, the centre
// 0.4 px off) and Saturn with its rings, at twelve central meridians and
// phases 1 to 40 degrees, each stored as given, turned and mirrored, with a
// Minnaert law and with none; and the classic renderer's frames, whose lit
// side has one brightness, with the centre up to 2 px off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "frame_orientation.h"
#include "json_fields.h"
#include "navigation.h"
#include "planet_constants.h"
#include "render_spheroid.h"
#include "run_program.h"
#include "spheroid.h"

namespace
{

enum class stored { as_given, turned, mirrored };

struct scene_case {
    const char* planet;
    spheroid::texture_kind texture;
    double radius, b0, pa, phase;
    double k;  // Minnaert's exponent; 0: no law, the lit side of one brightness
    bool rings = false;
};

spheroid::scene scene_of(const scene_case& c, stored how, double cm = 200)
{
    spheroid::scene s;
    const double r = c.radius;
    s.geo.width = static_cast<int>((c.rings ? 2.5 : 2.0) * r + 80);
    s.geo.height = static_cast<int>(2 * r + 60);
    s.geo.x = 0.5 * s.geo.width + 0.3;
    s.geo.y = 0.5 * s.geo.height - 0.2;
    s.geo.ra = r;
    s.geo.body = *spheroid::planet_radii(c.planet);
    s.geo.rings = c.rings;
    s.geo.b0_deg = c.b0;
    s.geo.cm_deg = cm;
    s.geo.pa_deg = c.pa;
    // The Sun off the central meridian by the phase, at the Earth's declination.
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = -c.b0;
    s.geo.sun_lon_deg = std::fmod(cm + c.phase, 360.0);
    s.geo.turn = how == stored::turned;
    s.geo.mirror = how == stored::mirrored;
    s.tex.kind = c.texture;
    if (c.k > 0) {
        s.phot.kind = spheroid::law::minnaert;
        s.phot.k[0] = s.phot.k[1] = s.phot.k[2] = c.k;
    }
    s.blur_sigma = 1.5;
    s.noise_sigma = 0.005;
    return s;
}

// The frame as the library takes it, and the navigation of the geometry the
// scene says, at the disk where the file shows it.
orientation_evidence evidence_of(const scene_case& c, stored how)
{
    const spheroid::scene s = scene_of(c, how);
    const spheroid::frame rendered = spheroid::render_frame(s);
    frame f;
    f.width = rendered.width;
    f.height = rendered.height;
    f.depth = 16;
    const std::vector<uint16_t> q = spheroid::quantise16(rendered);
    f.rgb.assign(q.begin(), q.end());
    double x = s.geo.x, y = s.geo.y;
    if (how != stored::as_given) x = s.geo.width - 1 - x;
    if (how == stored::turned) y = s.geo.height - 1 - y;
    const ephem::planet_constants* p = ephem::find_planet(c.planet);
    const frame_disk d{x, y, c.radius, c.radius * apparent_polar_ratio(*p, c.b0)};
    observation o;
    o.planet = c.planet;
    o.cm = s.geo.cm_deg;
    o.b0 = c.b0;
    o.pa = c.pa;
    o.sun = sun_point{s.geo.ds_deg, s.geo.sun_lon_deg};
    const frame_navigation nav = make_navigation(d, o, planet_body(c.planet, d, c.b0));
    const orientation_evidence e = check_orientation(f, nav);
    // The same evidence on threads, to the last bit.
    const orientation_evidence on_threads = check_orientation(f, nav, 5);
    EXPECT_EQ(on_threads.pairs, e.pairs);
    EXPECT_EQ(on_threads.signal, e.signal);
    EXPECT_EQ(on_threads.fit, e.fit);
    return e;
}

}  // namespace

// Below a phase of about 4 degrees the frame does not show which side is lit
// and nothing is refused; above it, a frame lit as the geometry says shows
// well over half of the lighting, a turned or mirrored one as much reversed;
// a lit side of one brightness (no law) never reads as reversed.
TEST(Orientation, TheLightingTellsATurnedOrMirroredFrameFromAPhaseOfAFewDegrees)
{
    using spheroid::texture_kind;
    struct row {
        scene_case scene;
        bool shown;
    } rows[] = {
        {{"jupiter", texture_kind::banded, 120, -3, 0, 1.5, 0.85}, false},
        {{"jupiter", texture_kind::banded, 120, -3, 0, 5, 0.85}, true},
        {{"jupiter", texture_kind::banded, 120, -3, 20, 11, 0.9}, true},
        {{"mars", texture_kind::mars, 100, 20, 10, 3, 0.9}, false},
        {{"mars", texture_kind::mars, 100, 20, 10, 12, 0.9}, true},
        {{"mars", texture_kind::mars, 100, -15, -25, 40, 0.8}, true},
        {{"saturn", texture_kind::saturn, 70, -22, 5, 6, 0.9, true}, true},
        {{"jupiter", texture_kind::banded, 120, -3, 0, 8, 0}, true},
        {{"mars", texture_kind::mars, 100, 20, 10, 12, 0}, true},
    };
    for (const row& r : rows) {
        const scene_case& c = r.scene;
        for (const stored how : {stored::as_given, stored::turned, stored::mirrored}) {
            const orientation_evidence e = evidence_of(c, how);
            const std::string where = std::string(c.planet) + " phase " + std::to_string(c.phase) +
                                      " k " + std::to_string(c.k) +
                                      (how == stored::as_given ? " as given"
                                       : how == stored::turned ? " turned"
                                                               : " mirrored");
            // The Sun off the meridian by `phase` in longitude, at the Earth's declination.
            const double de = -c.b0 * std::numbers::pi / 180;
            const double phase = std::acos(std::sin(de) * std::sin(de) +
                                           std::cos(de) * std::cos(de) *
                                               std::cos(c.phase * std::numbers::pi / 180)) *
                                 180 / std::numbers::pi;
            EXPECT_NEAR(e.phase_deg, phase, 1e-6) << where;
            EXPECT_EQ(e.shown, r.shown) << where << ": signal " << e.signal;
            EXPECT_GT(e.pairs, 1000) << where;
            if (c.k == 0) {
                // No law: nothing the lighting could show but the night side.
                EXPECT_FALSE(e.reversed) << where << ": " << e.fit;
                EXPECT_LT(std::fabs(e.fit), 0.3) << where;
            } else if (!r.shown) {
                EXPECT_FALSE(e.reversed) << where;
            } else if (how == stored::as_given) {
                EXPECT_FALSE(e.reversed) << where;
                EXPECT_GT(e.fit, 0.5) << where;
            } else {
                EXPECT_TRUE(e.reversed) << where << ": " << e.fit;
            }
        }
    }
}

namespace
{

struct file_case {
    const char* name;
    scene_case scene;
    double gain = 1;
};

// The scene written as a 16-bit PNG, and velmora_map's arguments for the
// geometry it was drawn with (the pa of the sky).
std::string write_scene_file(const std::string& dir, const file_case& c, stored how)
{
    spheroid::scene s = scene_of(c.scene, how);
    s.gain = c.gain;
    const std::string path = dir + "/" + c.name +
                             (how == stored::as_given ? ""
                              : how == stored::turned ? "-turned"
                                                      : "-mirrored") +
                             ".png";
    EXPECT_EQ(spheroid::write_frame(path, spheroid::render_frame(s), spheroid::file_options{}), "");
    return path;
}

std::vector<std::string> geometry_args(const file_case& c, double pa)
{
    const scene_case& g = c.scene;
    char sun[64];
    std::snprintf(sun, sizeof sun, "%.10g,%.10g", std::fmod(200 + g.phase, 360.0), -g.b0);
    return {"--json", "--planet",         g.planet, "--cm", "200",   "--b0", std::to_string(g.b0),
            "--pa",   std::to_string(pa), "--sun",  sun,    "--gpp", "1"};
}

run_result map_file(const std::vector<std::string>& geometry, std::vector<std::string> extra,
                    const std::string& img, const std::string& map)
{
    std::vector<std::string> args = geometry;
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {img, map});
    return run_program(VELMORA_MAP_BIN, args);
}

}  // namespace

// Jupiter and Mars stored turned by 180 degrees and mirrored: velmora_map
// refuses them, naming --north, --pa and --flip; with the option that says
// how they are stored it maps them as the frame stored as given; with
// --no-orientation-check it maps them as given, and says so in a warning
// (on the standard error stream and in the --json line).
TEST(Orientation, VelmoraMapRefusesTurnedAndMirroredFramesOfMarsAndJupiter)
{
    using spheroid::texture_kind;
    const file_case cases[] = {
        {"jupiter", {"jupiter", texture_kind::banded, 110, -3, 0, 9, 0.9}},
        {"mars", {"mars", texture_kind::mars, 90, 20, 10, 25, 0.85}},
    };
    const std::string dir = make_temp_dir();
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string map = dir + "/map.png";
        const std::vector<std::string> geometry = geometry_args(c, c.scene.pa);
        const run_result given =
            map_file(geometry, {}, write_scene_file(dir, c, stored::as_given), map);
        ASSERT_EQ(given.status, 0) << given.err;
        EXPECT_EQ(json_field(given.out, "warnings"), "[]") << given.err;

        const std::string turned = write_scene_file(dir, c, stored::turned);
        const std::string mirrored = write_scene_file(dir, c, stored::mirrored);
        for (const std::string& img : {turned, mirrored}) {
            std::remove(map.c_str());
            std::remove((map + ".json").c_str());
            const run_result refused = map_file(geometry, {}, img, map);
            EXPECT_EQ(refused.status, 1) << img;
            EXPECT_EQ(refused.err.rfind("Frame " + img +
                                            " is lit on the side the geometry puts "
                                            "away from the Sun",
                                        0),
                      0u)
                << refused.err;
            char pa[32];
            std::snprintf(pa, sizeof pa, "--pa %.1f",
                          c.scene.pa + 180 > 180 ? c.scene.pa - 180 : c.scene.pa + 180);
            for (const std::string& named :
                 {std::string("--north 180.0"), std::string(pa), std::string("--flip"),
                  std::string("--no-orientation-check")})
                EXPECT_NE(refused.err.find(named), std::string::npos)
                    << named << ": " << refused.err;
            EXPECT_EQ(json_field(refused.out, "status"), "\"failed\"");
            EXPECT_FALSE(file_exists(map)) << img;
            EXPECT_FALSE(file_exists(map + ".json")) << img;

            const run_result anyway = map_file(geometry, {"--no-orientation-check"}, img, map);
            EXPECT_EQ(anyway.status, 0) << anyway.err;
            EXPECT_NE(anyway.err.find("mapped as given (--no-orientation-check)"),
                      std::string::npos)
                << anyway.err;
            EXPECT_NE(json_field(anyway.out, "warnings").find("is lit on the side the geometry"),
                      std::string::npos)
                << anyway.out;
        }
        // Said how they are stored, both are mapped without a word.
        const double turned_pa = c.scene.pa + 180 > 180 ? c.scene.pa - 180 : c.scene.pa + 180;
        const run_result north = map_file(geometry_args(c, turned_pa), {}, turned, map);
        EXPECT_EQ(north.status, 0) << north.err;
        EXPECT_EQ(json_field(north.out, "warnings"), "[]") << north.err;
        const run_result flip = map_file(geometry, {"--flip"}, mirrored, map);
        EXPECT_EQ(flip.status, 0) << flip.err;
        EXPECT_EQ(json_field(flip.out, "warnings"), "[]") << flip.err;
    }
}

// A frame exposed three times too long (most of Jupiter's disk clipped) is
// mapped with a warning that says how much; a frame exposed well is not.
TEST(Orientation, AnOverexposedDiskIsMappedWithAWarning)
{
    const std::string dir = make_temp_dir();
    const file_case bright{
        "bright", {"jupiter", spheroid::texture_kind::banded, 90, -3, 0, 9, 0.9}, 3};
    const file_case plain{
        "plain", {"jupiter", spheroid::texture_kind::banded, 90, -3, 0, 9, 0.9}, 1};
    const std::vector<std::string> geometry = geometry_args(bright, 0);
    const run_result clipped =
        map_file(geometry, {}, write_scene_file(dir, bright, stored::as_given), dir + "/a.png");
    EXPECT_EQ(clipped.status, 0) << clipped.err;
    const size_t at = clipped.err.find(" % of the disk's pixels are at the format's white");
    ASSERT_NE(at, std::string::npos) << clipped.err;
    const double percent = std::stod(clipped.err.substr(clipped.err.rfind(' ', at - 1) + 1));
    EXPECT_GT(percent, 30) << clipped.err;
    EXPECT_NE(json_field(clipped.out, "warnings").find("at the format's white"), std::string::npos);
    const run_result exposed =
        map_file(geometry, {}, write_scene_file(dir, plain, stored::as_given), dir + "/b.png");
    EXPECT_EQ(exposed.status, 0) << exposed.err;
    EXPECT_EQ(exposed.err, "");
}

// Jupiter at a phase, its frame turned by another angle than the one given
// (the camera's north not said): the fit on the lit side alone can match
// half of the outline with the wrong axis about as closely as the right one,
// by a larger ellipse moved towards the dark side, so its residual does not
// always show the error; the axis fitted free does, and the run is refused
// naming it. Sharp and blurred, lit from either side, turned either way.
TEST(Orientation, VelmoraMapRefusesAJupiterFrameTurnedByAnAngleNotGiven)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/jupiter.png", map = dir + "/map.png";
    for (const double blur : {0.0, 1.5}) {
        for (const double phase : {-10.0, 10.0}) {
            const file_case c = {
                "jupiter", {"jupiter", spheroid::texture_kind::banded, 120, -3, 0, phase, 0.9}};
            spheroid::scene s = scene_of(c.scene, stored::as_given);
            s.blur_sigma = blur;
            ASSERT_EQ(
                spheroid::write_frame(img, spheroid::render_frame(s), spheroid::file_options{}),
                "");
            for (const double wrong : {-20.5, 20.5}) {
                SCOPED_TRACE(std::to_string(blur) + " " + std::to_string(phase) + " " +
                             std::to_string(wrong));
                std::remove(map.c_str());
                const run_result r = map_file(geometry_args(c, wrong), {}, img, map);
                EXPECT_EQ(r.status, 1) << r.err;
                const size_t at = r.err.find("fitted at ");
                ASSERT_NE(at, std::string::npos) << r.err;
                EXPECT_NEAR(std::stod(r.err.substr(at + 10)), 0, 1) << r.err;
                EXPECT_FALSE(file_exists(map));
            }
            const run_result right = map_file(geometry_args(c, 0), {}, img, map);
            EXPECT_EQ(right.status, 0) << right.err;
            EXPECT_EQ(json_field(right.out, "warnings"), "[]") << right.err;
        }
    }
}
