// Round trips: a synthetic planet is rendered with a known geometry, the
// programs map it as a user would run them (the limb points a user would
// click, the map read back from its file), and the map is held against the
// planet's own colours at each pixel's latitude and longitude.
//
// The error figures are over the three channels of every compared pixel, in
// 0...255. What they measure: the rendering's pixel averaging and the
// programs' bilinear resampling of it, the limb-darkening correction
// (truncated to an integer, so about 0.5 low on average) and the programs'
// own estimate of the disk centre and radius.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "roundtrip.h"
#include "run_program.h"

namespace
{

// Measured on these scenes: mean 0.6...1.0, 95th percentile 1.4...2.4. The
// bounds leave about a factor of two; a centre off by two pixels or a radius
// off by three percent already goes past them.
constexpr double max_mean = 2.0;
constexpr double max_p95 = 5.0;

// A map made with one of the geometry mistakes differs from the planet by
// at least this factor more than the real map does (measured: 5 to 25).
constexpr double mistake_factor = 4.0;

struct mapped {
    run_result run;
    map_image map;
};

// Renders the scene, runs the program on it with the arguments the caller
// builds from the image and map paths and the scene's limb points.
mapped map_scene(
    const std::string& program, const render::disk_scene& scene,
    const std::function<std::vector<std::string>(const std::string& img, const std::string& map,
                                                 const render::limb_points& l)>& args)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/disk.ppm";
    const std::string map = dir + "/map.ppm";
    mapped m;
    if (!write_scene(img, scene)) {
        ADD_FAILURE() << "cannot render the scene";
        return m;
    }
    m.run = run_program(program, args(img, map, render::disk_limb_points(scene)));
    if (m.run.status == 0 && !read_map(map, m.map)) ADD_FAILURE() << "the map is not a P6 image";
    return m;
}

bool has_line(const std::string& out, const std::string& line)
{
    return out.find(line + "\n") != std::string::npos;
}

std::string figures(const map_errors& e)
{
    char text[160];
    std::snprintf(text, sizeof text, "pixels %d, unmapped %d, mean %.2f, p95 %.2f", e.pixels,
                  e.unmapped, e.mean, e.p95);
    return text;
}

// Enough pixels compared, every one of them mapped, and the errors within
// the bounds above.
void expect_close_to_planet(const map_errors& e, int min_pixels)
{
    ASSERT_GT(e.pixels, min_pixels);
    EXPECT_EQ(e.unmapped, 0);
    EXPECT_LT(e.mean, max_mean) << figures(e);
    EXPECT_LT(e.p95, max_p95) << figures(e);
}

// The full disk for velmora: turned, tilted, limb-darkened, its centre off
// the pixel grid.
render::disk_scene full_disk()
{
    render::disk_scene s;
    s.width = 640;
    s.height = 480;
    s.xc = 321.3;
    s.yc = 238.6;
    s.ra = s.rp = 180.0;
    s.posangle_deg = 10.0;
    s.cm_deg = 85.0;  // the red oval east of the centre, none west of it
    s.b0_deg = -12.0;
    s.beta = 0.5;
    return s;
}

// A partly lit disk for velmora_phase. The programs take the end of the
// polar axis nearer the top of the image as north, so the position angle
// stays within -90...90.
render::disk_scene phase_disk(double phase_deg)
{
    render::disk_scene s;
    s.width = 420;
    s.height = 380;
    s.xc = 205.4;
    s.yc = 191.7;
    s.ra = s.rp = 150.0;
    s.posangle_deg = -15.0;
    s.cm_deg = 250.0;
    s.b0_deg = 8.0;
    s.beta = 0.8;
    s.phase_deg = phase_deg;
    return s;
}

std::vector<std::string> equatorial_args(const std::string& img, const std::string& map,
                                         const render::disk_scene& s, const render::image_point& a,
                                         const render::image_point& b, const char* ithr)
{
    return {img,
            map,
            decimal(s.cm_deg),
            decimal(s.b0_deg),
            decimal(a.x),
            decimal(a.y),
            decimal(b.x),
            decimal(b.y),
            ithr,
            "75",
            "1",
            decimal(s.beta)};
}

}  // namespace

TEST(RoundTripVelmora, FullDiskMapMatchesThePlanet)
{
    const render::disk_scene scene = full_disk();
    const mapped m = map_scene(
        VELMORA_BIN, scene,
        [&](const std::string& img, const std::string& map, const render::limb_points& l) {
            return equatorial_args(img, map, scene, l.east, l.west, "30");
        });
    ASSERT_EQ(m.run.status, 0) << m.run.err;
    ASSERT_EQ(m.map.width, 360);
    ASSERT_EQ(m.map.height, 180);
    const map_point_truth geometry = equatorial_map_truth(360, 180, 1.0);
    const compare_region region;  // within 60 degrees of the disk centre
    const map_errors e = compare_with_texture(m.map, geometry, scene, region);
    ASSERT_NO_FATAL_FAILURE(expect_close_to_planet(e, 5000));

    // The same map against the planet as it would look with the geometry
    // turned the wrong way: each of these mistakes must stand out.
    for (geometry_mistake mistake :
         {geometry_mistake::east_west, geometry_mistake::north_south, geometry_mistake::b0_sign}) {
        const map_errors w = compare_with_texture(m.map, geometry, scene, region, mistake);
        ASSERT_GT(w.pixels, 2000) << static_cast<int>(mistake);
        EXPECT_GT(w.mean, mistake_factor * e.mean)
            << static_cast<int>(mistake) << ": " << figures(w);
        EXPECT_GT(w.p95, mistake_factor * e.p95) << static_cast<int>(mistake) << ": " << figures(w);
    }
}

TEST(RoundTripPhase, GibbousDiskMapMatchesThePlanetWhereLit)
{
    const render::disk_scene scene = phase_disk(50.0);
    const mapped m = map_scene(
        VELMORA_PHASE_BIN, scene,
        [&](const std::string& img, const std::string& map, const render::limb_points& l) {
            return equatorial_args(img, map, scene, l.north, l.south, "30");
        });
    ASSERT_EQ(m.run.status, 0) << m.run.err;
    EXPECT_TRUE(has_line(m.run.out, "Phase is larger than 50 percent.")) << m.run.out;
    ASSERT_EQ(m.map.width, 360);
    compare_region region;
    region.lit_margin = 0.1;
    const map_errors e =
        compare_with_texture(m.map, equatorial_map_truth(360, 180, 1.0), scene, region);
    ASSERT_NO_FATAL_FAILURE(expect_close_to_planet(e, 3000));
    // Poles the wrong way round would show.
    const map_errors w = compare_with_texture(m.map, equatorial_map_truth(360, 180, 1.0), scene,
                                              region, geometry_mistake::north_south);
    ASSERT_GT(w.pixels, 3000);
    EXPECT_GT(w.mean, mistake_factor * e.mean) << figures(w);
}

TEST(RoundTripPhase, CrescentMapMatchesThePlanetWhereLit)
{
    const render::disk_scene scene = phase_disk(120.0);
    const mapped m = map_scene(
        VELMORA_PHASE_BIN, scene,
        [&](const std::string& img, const std::string& map, const render::limb_points& l) {
            return equatorial_args(img, map, scene, l.north, l.south, "30");
        });
    ASSERT_EQ(m.run.status, 0) << m.run.err;
    EXPECT_TRUE(has_line(m.run.out, "Phase is lower than 50 percent.")) << m.run.out;
    ASSERT_EQ(m.map.width, 360);
    compare_region region;
    region.lit_margin = 0.1;
    const map_errors e =
        compare_with_texture(m.map, equatorial_map_truth(360, 180, 1.0), scene, region);
    ASSERT_NO_FATAL_FAILURE(expect_close_to_planet(e, 300));
}

namespace
{

// A disk lit from the east or the west, the pole tilted towards the viewer.
render::disk_scene polar_disk(double b0_deg, double cm_deg, double posangle_deg, double phase_deg)
{
    render::disk_scene s;
    s.width = 380;
    s.height = 400;
    s.xc = 188.2;
    s.yc = 201.6;
    s.ra = s.rp = 160.0;
    s.posangle_deg = posangle_deg;
    s.cm_deg = cm_deg;
    s.b0_deg = b0_deg;
    s.beta = 0.6;
    s.phase_deg = phase_deg;
    return s;
}

// Maps the scene's polar region with the limb points a user would click;
// the figures are over the part poleward of latitude 50 and, with |B0| =
// 25, within 72.5 degrees of the disk centre, where lit.
struct polar_round_trip {
    run_result run;
    map_errors errors;
    map_errors mirrored;  // against longitudes running the other way round the pole
};

polar_round_trip map_polar_region(const render::disk_scene& scene, bool north)
{
    const mapped m = map_scene(
        VELMORA_POLAR_BIN, scene,
        [&](const std::string& img, const std::string& map, const render::limb_points& l) {
            return std::vector<std::string>{img,
                                            map,
                                            decimal(scene.cm_deg),
                                            decimal(scene.b0_deg),
                                            decimal(l.north.x),
                                            decimal(l.north.y),
                                            decimal(l.south.x),
                                            decimal(l.south.y),
                                            "30",
                                            north ? "N" : "S",
                                            "40",
                                            "80",
                                            "0.5",
                                            decimal(scene.beta)};
        });
    polar_round_trip t;
    t.run = m.run;
    if (m.run.status != 0) return t;
    if (m.map.width != 200 || m.map.height != 200) {
        ADD_FAILURE() << "map of " << m.map.width << " x " << m.map.height;
        return t;
    }
    const map_point_truth geometry = polar_map_truth(200, 0.5, north);
    compare_region region;
    region.min_mu = 0.3;
    region.lit_margin = 0.1;
    if (north)
        region.min_lat = 50.0;
    else
        region.max_lat = -50.0;
    t.errors = compare_with_texture(m.map, geometry, scene, region);
    t.mirrored = compare_with_texture(m.map, geometry, scene, region,
                                      geometry_mistake::polar_longitude_mirror);
    return t;
}

void check_polar_round_trip(const render::disk_scene& scene, bool north)
{
    const polar_round_trip t = map_polar_region(scene, north);
    ASSERT_EQ(t.run.status, 0) << t.run.err;
    const map_errors& e = t.errors;
    ASSERT_NO_FATAL_FAILURE(expect_close_to_planet(e, 3000));
    const map_errors& w = t.mirrored;
    // Longitudes running the other way round the pole would show.
    ASSERT_GT(w.pixels, 1000);
    EXPECT_GT(w.mean, mistake_factor * e.mean) << figures(w);
    EXPECT_GT(w.p95, mistake_factor * e.p95) << figures(w);
}

}  // namespace

TEST(RoundTripPolar, NorthernMapMatchesThePlanetNearThePole)
{
    check_polar_round_trip(polar_disk(-25.0, 75.0, 12.0, -30.0), true);
}

TEST(RoundTripPolar, SouthernMapMatchesThePlanetNearThePole)
{
    check_polar_round_trip(polar_disk(25.0, 300.0, -8.0, 30.0), false);
}

// A crescent: the midpoint of the limb points is dark, so they are taken as
// the poles, and the lit part near the pole maps as closely as the phase
// program's crescent does.
TEST(RoundTripPolar, CrescentMapMatchesThePlanetWhereLit)
{
    const polar_round_trip t = map_polar_region(polar_disk(-25.0, 75.0, 12.0, -120.0), true);
    ASSERT_EQ(t.run.status, 0) << t.run.err;
    EXPECT_TRUE(has_line(t.run.out, "Phase is lower than 50 percent.")) << t.run.out;
    ASSERT_NO_FATAL_FAILURE(expect_close_to_planet(t.errors, 300));
}
