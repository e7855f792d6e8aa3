// velmora_map round trips: frames rendered with a known geometry go in, and
// each map is held against the planet's texture beside the map a mapper
// given the true geometry makes of the same frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "angles.h"
#include "ephemeris.h"
#include "frame.h"
#include "json_fields.h"
#include "planet_constants.h"
#include "png_write.h"
#include "project_frame.h"
#include "read_image.h"
#include "render.h"
#include "rgb_image.h"
#include "roundtrip.h"
#include "run_program.h"
#include "time_scales.h"
#include "utc_time.h"
#include "view_direction.h"

namespace
{

constexpr double gpp = 0.5;
constexpr double beta = 0.5;

ephem::ephemeris ephemeris_at(const char* planet, const char* utc)
{
    return ephem::compute_ephemeris(*ephem::find_planet(planet),
                                    *ephem::to_time_scales(*ephem::parse_utc_time(utc)));
}

double apparent_polar_ratio(const char* planet, double b0)
{
    const ephem::planet_constants& p = *ephem::find_planet(planet);
    const double a = p.equatorial_radius_km, c = p.polar_radius_km;
    const double de = -b0 * render::deg;
    return std::sqrt(c * c * std::cos(de) * std::cos(de) + a * a * std::sin(de) * std::sin(de)) / a;
}

double angle_180(double deg)
{
    double a = std::fmod(deg, 360.0);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
}

// A frame as the sky shows it, and how it is stored and mapped.
struct roundtrip_case {
    std::string name;
    render::disk_scene scene;
    std::string file;               // the frame's file name
    std::vector<std::string> args;  // to velmora_map, besides the frame and the map
    bool mirror = false;            // stored mirror-imaged
    bool png16 = false;             // stored as a 16-bit PNG, mapped to a 16-bit PNG
    map_layout kind = map_layout::equatorial;
    double min_lat = 45;
};

render::disk_scene base_scene(double ra, double rp)
{
    render::disk_scene s;
    s.width = 600;
    s.height = 480;
    s.xc = 300.3;
    s.yc = 241.7;
    s.ra = ra;
    s.rp = rp;
    s.beta = beta;
    s.sky = 4.0;
    return s;
}

// Jupiter at 2026-12-24 03:12:24 UTC, System II, its axis at north + P.
render::disk_scene jupiter_scene(double north)
{
    const ephem::ephemeris e = ephemeris_at("jupiter", "2026-12-24T03:12:24");
    render::disk_scene s = base_scene(180, 180 * apparent_polar_ratio("jupiter", e.b0));
    s.cm_deg = *ephem::system_cm(e, "II");
    s.b0_deg = e.b0;
    s.posangle_deg = angle_180(north + e.p);
    s.sun_at_point = true;
    s.sun_lat_deg = e.ds;
    s.sun_west_lon_deg = *ephem::system_subsolar_lon(e, "II");
    return s;
}

// Mars at 2026-11-01 00:00 UTC: gibbous (phase 38 deg), north pole towards us.
render::disk_scene mars_scene()
{
    const ephem::ephemeris e = ephemeris_at("mars", "2026-11-01T00:00");
    render::disk_scene s = base_scene(180, 180 * apparent_polar_ratio("mars", e.b0));
    s.cm_deg = e.cm;
    s.b0_deg = e.b0;
    s.posangle_deg = angle_180(e.p);
    s.sun_at_point = true;
    s.sun_lat_deg = e.ds;
    s.sun_west_lon_deg = e.subsolar_lon;
    return s;
}

std::vector<roundtrip_case> cases()
{
    const std::string jupiter_file = "2026-12-24-0312_4";
    std::vector<roundtrip_case> list;
    list.push_back({"north up", jupiter_scene(0), jupiter_file + ".ppm", {"--planet", "jupiter"}});
    list.push_back({"south up (--north 180)",
                    jupiter_scene(180),
                    jupiter_file + ".ppm",
                    {"--planet", "jupiter", "--north", "180"}});
    list.push_back({"turned 100 deg",
                    jupiter_scene(100),
                    jupiter_file + ".ppm",
                    {"--planet", "jupiter", "--north", "100"}});
    roundtrip_case mirrored{"mirrored, --flip",
                            jupiter_scene(0),
                            jupiter_file + ".ppm",
                            {"--planet", "jupiter", "--flip"}};
    mirrored.mirror = true;
    list.push_back(mirrored);
    roundtrip_case pa{"explicit --pa 37",
                      jupiter_scene(0),
                      jupiter_file + ".ppm",
                      {"--planet", "jupiter", "--pa", "37"}};
    pa.scene.posangle_deg = 37;
    list.push_back(pa);

    // A crescent with the Sun 30 degrees north of the equator, all geometry given.
    render::disk_scene crescent = base_scene(180, 180 * apparent_polar_ratio("mars", -15));
    crescent.cm_deg = 120;
    crescent.b0_deg = -15;
    crescent.posangle_deg = 25;
    crescent.sun_at_point = true;
    crescent.sun_lat_deg = 30;
    crescent.sun_west_lon_deg = 240;
    list.push_back(
        {"crescent, Sun at 30 N",
         crescent,
         "crescent.ppm",
         {"--planet", "mars", "--cm", "120", "--b0", "-15", "--pa", "25", "--sun", "240,30"}});
    list.push_back({"gibbous Mars, Sun at 6.5 N",
                    mars_scene(),
                    "2026-11-01-0000_0.ppm",
                    {"--planet", "mars", "--delta", "85"}});
    roundtrip_case polar{"north polar map, Mars",
                         mars_scene(),
                         "2026-11-01-0000_0.ppm",
                         {"--planet", "mars", "--projection", "north", "--min-lat", "20"}};
    polar.kind = map_layout::north;
    polar.min_lat = 20;
    list.push_back(polar);
    roundtrip_case png{
        "16-bit PNG in and out", jupiter_scene(0), jupiter_file + ".png", {"--planet", "jupiter"}};
    png.png16 = true;
    list.push_back(png);
    return list;
}

// The frame as stored: 16 bits a sample (8-bit renders scaled by 257).
frame stored_frame(const roundtrip_case& c)
{
    frame f;
    f.width = c.scene.width;
    f.height = c.scene.height;
    f.depth = c.png16 ? 16 : 8;
    if (c.png16) {
        const std::vector<unsigned short> rgb = render::render_disk16(c.scene);
        f.rgb.assign(rgb.begin(), rgb.end());
    } else {
        const std::vector<unsigned char> rgb = render::render_disk(c.scene);
        f.rgb.resize(rgb.size());
        for (size_t i = 0; i < rgb.size(); i++) f.rgb[i] = static_cast<uint16_t>(rgb[i] * 257);
    }
    return f;
}

void mirror(frame& f)
{
    for (int y = 0; y < f.height; y++)
        for (int a = 0, b = f.width - 1; a < b; a++, b--)
            for (int k = 0; k < 3; k++)
                std::swap(f.rgb[(static_cast<size_t>(y) * f.width + a) * 3 + k],
                          f.rgb[(static_cast<size_t>(y) * f.width + b) * 3 + k]);
}

bool write_frame(const std::string& path, const frame& f)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = true;
    if (f.depth == 16) {
        ok = write_png(out, f.width, f.height, 16, 3, f.rgb.data(), 4);
    } else {
        std::fprintf(out, "P6\n%d %d\n255\n", f.width, f.height);
        for (uint16_t v : f.rgb) ok = ok && std::fputc(v / 257, out) != EOF;
    }
    return std::fclose(out) == 0 && ok;
}

// The true geometry's map of the frame as the sky shows it.
rgba_map true_map(const roundtrip_case& c, const frame& sky)
{
    const render::disk_scene& s = c.scene;
    frame_map_params v;
    v.layout = c.kind;
    v.cm = s.cm_deg;
    v.b0 = s.b0_deg * deg_to_rad;
    v.delta = 80 * deg_to_rad;
    for (size_t i = 0; i + 1 < c.args.size(); i++)
        if (c.args[i] == "--delta") v.delta = std::stod(c.args[i + 1]) * deg_to_rad;
    v.gpp = gpp;
    v.beta = beta;
    v.disk = {s.xc,
              s.yc,
              s.ra,
              s.rp,
              std::cos(s.posangle_deg * deg_to_rad),
              std::sin(s.posangle_deg * deg_to_rad)};
    v.sun_known = true;
    view_direction(v.cm, v.b0, s.sun_lat_deg, s.sun_west_lon_deg, v.sun);
    int w = 0, h = 0;
    frame_map_size(v, c.min_lat, w, h);
    if (c.png16) return project_frame16(v, sky, w, h, 2);
    rgb_image store = make_rgb_image(sky.width, sky.height);
    for (size_t i = 0; i < sky.rgb.size(); i++)
        rgb_raster(store)[i] = static_cast<unsigned char>(sky.rgb[i] / 257);
    const rgba8_map m8 = project_frame8(v, store, w, h, 2);
    rgba_map map{m8.width, m8.height, 8, {}};
    map.samples.assign(m8.samples.begin(), m8.samples.end());
    return map;
}

struct quality {
    double psnr_true = 0, psnr_ours = 0;
    int pixels = 0, missing = 0, extra = 0;
};

double psnr(double squared_error, int samples, double peak)
{
    return 10 * std::log10(peak * peak / (squared_error / samples));
}

// Both maps against the texture, over the pixels the true map holds well
// inside the lit disk (45 deg from the limb, 3 deg from the terminator).
quality compare(const roundtrip_case& c, const rgba_map& truth, const frame& ours)
{
    const render::scene_trig v = render::make_scene_trig(c.scene);
    const map_point_truth geometry = c.kind == map_layout::equatorial
                                         ? equatorial_map_truth(truth.width, truth.height, gpp)
                                         : polar_map_truth(truth.width, gpp, true);
    const double scale = c.png16 ? 257 : 1;
    quality q;
    double err_true = 0, err_ours = 0;
    for (int i = 0; i < truth.height; i++) {
        for (int j = 0; j < truth.width; j++) {
            const size_t px = static_cast<size_t>(i) * truth.width + j;
            const uint16_t* t = &truth.samples[px * 4];
            double o[3];
            for (int k = 0; k < 3; k++) o[k] = ours.rgb[px * 3 + k] / (c.png16 ? 1.0 : 257.0);
            const bool ours_has = o[0] || o[1] || o[2];
            render::surface_point s;
            if (!geometry(i, j, s)) continue;
            const render::view_point p = render::view_from_surface(s.lat_deg, s.west_lon_deg, v);
            const double sun = p.x3 * v.sun_x + p.y3 * v.sun_y + p.z3 * v.sun_z;
            if (t[3] == 0) {
                // Night side and off the disk: no data in ours either.
                if (ours_has && (p.z3 < 0 || sun < -0.05)) q.extra++;
                continue;
            }
            if (p.z3 < 0.7 || sun < 0.05) continue;
            q.pixels++;
            if (!ours_has) {
                q.missing++;
                continue;
            }
            double expected[3];
            render::texture_rgb(s.lat_deg, s.west_lon_deg, expected);
            for (int k = 0; k < 3; k++) {
                const double e = expected[k] * scale;
                err_true += (t[k] - e) * (t[k] - e);
                err_ours += (o[k] - e) * (o[k] - e);
            }
        }
    }
    const int samples = 3 * (q.pixels - q.missing);
    const double peak = c.png16 ? 65535 : 255;
    q.psnr_true = psnr(err_true, samples, peak);
    q.psnr_ours = psnr(err_ours, samples, peak);
    return q;
}

TEST(MapRoundTrip, EveryOrientationAndPhaseMapsAsWellAsTheTrueGeometry)
{
    const std::string dir = make_temp_dir();
    std::printf("%-28s %9s %9s %7s %8s %7s %7s\n", "scene", "true dB", "map dB", "diff", "missing",
                "dx px", "dy px");
    for (const roundtrip_case& c : cases()) {
        SCOPED_TRACE(c.name);
        const frame sky = stored_frame(c);
        frame stored = stored_frame(c);
        if (c.mirror) mirror(stored);
        const std::string img = dir + "/" + c.file;
        const std::string map = dir + "/map" + (c.png16 ? ".png" : ".ppm");
        ASSERT_TRUE(write_frame(img, stored));

        std::vector<std::string> args = c.args;
        // The scenes are drawn on the classic stretched sphere.
        for (const char* a : {"--latitude", "classic", "--gpp", "0.5", "--beta", "0.5"})
            args.push_back(a);
        args.push_back(img);
        args.push_back(map);
        const run_result r = run_program(VELMORA_MAP_BIN, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");

        frame ours;
        std::string error;
        ASSERT_TRUE(read_frame(map.c_str(), ours, error)) << error;
        EXPECT_EQ(ours.depth, c.png16 ? 16 : 8);
        const rgba_map truth = true_map(c, sky);
        ASSERT_EQ(ours.width, truth.width);
        ASSERT_EQ(ours.height, truth.height);
        const quality q = compare(c, truth, ours);

        const std::string side = read_file(map + ".json");
        const double dx = json_field_number(side, "x") - c.scene.xc;
        const double dy = json_field_number(side, "y") - c.scene.yc;
        std::printf("%-28s %9.2f %9.2f %7.2f %7.2f%% %7.3f %7.3f\n", c.name.c_str(), q.psnr_true,
                    q.psnr_ours, q.psnr_ours - q.psnr_true, 100.0 * q.missing / q.pixels, dx, dy);

        EXPECT_GT(q.pixels, 2000);
        EXPECT_LE(q.missing, q.pixels / 100);
        EXPECT_EQ(q.extra, 0);
        EXPECT_GE(q.psnr_ours, q.psnr_true - 0.5);
        EXPECT_LT(std::fabs(dx), 0.15);
        EXPECT_LT(std::fabs(dy), 0.15);
        EXPECT_NEAR(json_field_number(side, "cm"), c.scene.cm_deg, 1e-9);
        EXPECT_NEAR(json_field_number(side, "b0"), c.scene.b0_deg, 1e-9);
        EXPECT_NEAR(json_field_number(side, "pa"), c.scene.posangle_deg, 1e-9);
    }
}

}  // namespace
