// velmora_globe's command line: its refusals (nothing written), its sidecar,
// the picture's size and format, the first map with data winning, the
// animation's frames, the view from the ephemeris, and the same bytes for
// any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ephemeris.h"
#include "globe_files.h"
#include "json_fields.h"
#include "map_metadata.h"
#include "planet_constants.h"
#include "run_program.h"
#include "spheroid.h"
#include "time_scales.h"
#include "utc_time.h"

namespace
{

run_result globe(const std::vector<std::string>& args)
{
    return run_program(VELMORA_GLOBE_BIN, args);
}

std::set<std::string> files_in(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// An equatorial map at `gpp`: red grows with longitude, green with latitude.
test_map gradient_map(double gpp)
{
    test_map m;
    m.width = static_cast<int>(360 / gpp + 0.5);
    m.height = static_cast<int>(180 / gpp + 0.5);
    for (int i = 0; i < m.height; i++) {
        for (int j = 0; j < m.width; j++) {
            m.rgb.push_back(0.1 + 0.8 * j / m.width);
            m.rgb.push_back(0.1 + 0.8 * i / m.height);
            m.rgb.push_back(0.5);
        }
    }
    return m;
}

map_metadata record_of(const test_map& m, const char* planet, const char* system,
                       latitude_kind latitude)
{
    map_metadata r;
    r.planet = planet;
    r.system = system;
    r.gpp = 360.0 / m.width;
    r.latitude = latitude;
    r.width = m.width;
    r.height = m.height;
    r.depth = 16;
    return r;
}

map_metadata read_record(const std::string& path)
{
    map_metadata m;
    std::string why;
    EXPECT_TRUE(parse_map_metadata(read_file(path), m, why)) << path << why;
    return m;
}

struct globe_fixture {
    std::string dir = make_temp_dir();
    std::string plain = dir + "/plain.png";        // 2 degrees a pixel, no sidecar
    std::string jupiter = dir + "/jupiter.png";    // System II, graphic
    std::string saturn = dir + "/saturn.png";      // System III
    std::string system_i = dir + "/system_i.png";  // Jupiter System I
    std::string centric = dir + "/centric.png";    // Jupiter II, centric
    globe_fixture()
    {
        const test_map m = gradient_map(2);
        write_test_map(plain, m);
        map_metadata r = record_of(m, "jupiter", "II", latitude_kind::graphic);
        write_test_map(jupiter, m, 16, &r);
        r = record_of(m, "saturn", "III", latitude_kind::graphic);
        write_test_map(saturn, m, 16, &r);
        r = record_of(m, "jupiter", "I", latitude_kind::graphic);
        write_test_map(system_i, m, 16, &r);
        r = record_of(m, "jupiter", "II", latitude_kind::centric);
        write_test_map(centric, m, 16, &r);
    }
};

TEST(GlobeCli, RefusesWithOneLineAndWritesNothing)
{
    globe_fixture f;
    const std::string& d = f.dir;
    write_file(d + "/text.png", "not a picture\n");
    write_file(d + "/bad.png", read_file(f.plain));
    write_file(d + "/bad.png.json", "{\"gpp\": 2, \"projection\": \"equatorial\",");
    write_file(d + "/fine.png", read_file(f.plain));
    write_file(d + "/fine.png.json", "{\"gpp\": 1e-12, \"projection\": \"equatorial\"}");
    write_file(d + "/polarish.png", read_file(f.plain));
    write_file(d + "/polarish.png.json", "{\"gpp\": 2, \"projection\": \"sideways\"}");
    test_map odd = gradient_map(2);
    odd.height -= 1;
    odd.rgb.resize(static_cast<size_t>(odd.width) * odd.height * 3);
    write_test_map(d + "/odd.png", odd);
    const std::string out = d + "/globe.png";
    const std::vector<std::string> view = {"--cm", "10", "--b0", "0"};
    struct refusal {
        std::vector<std::string> args;
        std::string err;  // in the one line
    };
    auto with_view = [&](std::vector<std::string> rest) {
        std::vector<std::string> a = view;
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    };
    const refusal cases[] = {
        {with_view({out, f.jupiter, f.saturn}),
         "Map " + f.saturn + " is of planet saturn, not jupiter like " + f.jupiter + "."},
        {with_view({out, f.jupiter, f.system_i}),
         "Map " + f.system_i + " is of longitude system I, not II like " + f.jupiter + "."},
        {with_view({out, f.jupiter, f.centric}),
         "Map " + f.centric + " is of latitude centric, not graphic like " + f.jupiter + "."},
        {with_view({out, d + "/text.png"}), d + "/text.png"},
        {with_view({out, d + "/missing.png"}), d + "/missing.png"},
        {with_view({out, d + "/bad.png"}), "Sidecar " + d + "/bad.png.json is not valid JSON"},
        {with_view({out, d + "/fine.png"}),
         "Sidecar " + d + "/fine.png.json: gpp 1e-12 is no map's scale."},
        {with_view({out, d + "/polarish.png"}),
         "Sidecar " + d + "/polarish.png.json: unknown projection sideways."},
        {with_view({out, d + "/odd.png"}),
         "Map " + d + "/odd.png is 180 x 89, not the 180 x 90 of an equatorial map"},
        {with_view({"--frames", "3", out, f.plain}), "OUTFILE " + out + " must hold one integer"},
        {with_view({"--frames", "3", d + "/g%d_%d.png", f.plain}), "OUTFILE " + d + "/g%d_%d.png"},
        {with_view({"--frames", "3", d + "/g%s.png", f.plain}), "OUTFILE " + d + "/g%s.png"},
        {with_view({"--frames", "3", d + "/g%5.1f.png", f.plain}), "OUTFILE " + d + "/g%5.1f.png"},
        {with_view({"--size", "20000x20000", out, f.plain}),
         "Picture of 20000 x 20000 pixels is over 2^27 pixels"},
        {with_view({"--size", "20x0", out, f.plain}), "Picture size --size 20x0 is invalid"},
        {{"--cm", "400", "--b0", "0", out, f.plain}, "Central meridian --cm 400 is invalid"},
        {{"--cm", "10", "--b0", "-95", out, f.plain}, "Inclination --b0 -95 is invalid"},
        {with_view({"--radius", "0", out, f.plain}), "Radius --radius 0 is invalid"},
        {with_view({"--grid", "0", out, f.plain}), "Grid spacing --grid 0 is invalid"},
        {with_view({"--grid-colour", "1,2", out, f.plain}), "Grid colour --grid-colour 1,2"},
        {with_view({"--frames", "0", d + "/g%d.png", f.plain}), "Frame count --frames 0"},
        {with_view({"--flattening", "1", out, f.plain}), "Flattening --flattening 1 is invalid"},
        {with_view({"--depth", "12", out, f.plain}), "Depth --depth 12 is invalid"},
        {with_view({"--depth", "16", d + "/g.ppm", f.plain}), "OUTFILE " + d + "/g.ppm is 8-bit"},
        {with_view({d + "/g.jpg", f.plain}), "OUTFILE " + d + "/g.jpg must end in .png or .ppm."},
        {with_view({"--step", "5", out, f.plain}), "Option --step needs --frames."},
        {with_view({"--frames", "2", "--interval", "5", d + "/g%d.png", f.plain}),
         "Option --interval needs --time."},
        {{out, f.plain}, "The view is unknown: give --cm and --b0, or --time."},
        {{"--time", "2026-12-24T03:00", out, f.plain},
         "Option --time needs --planet (the maps don't name their planet)."},
        {{"--time", "2026-13-24T03:00", out, f.jupiter}, "Invalid time 2026-13-24T03:00"},
        {with_view({"--planet", "mars", out, f.jupiter}),
         "Option --planet mars is not the maps' planet jupiter."},
        {with_view({"--planet", "pluto", out, f.plain}), "Unknown planet"},
        {with_view({f.plain, f.plain}), "Output " + f.plain + " would overwrite the map"},
        {with_view({f.plain + ".json", f.plain}),
         "OUTFILE " + f.plain + ".json must end in .png or .ppm."},
        {with_view({out}), "No map given after OUTFILE."},
    };
    const std::set<std::string> before = files_in(d);
    for (const refusal& c : cases) {
        const run_result r = globe(c.args);
        SCOPED_TRACE(c.err);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(files_in(d), before);
    }
    // No arguments: the usage text on the standard error stream; --help on
    // the standard output.
    const run_result bare = globe({});
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("Usage: velmora_globe"), std::string::npos);
    const run_result help = globe({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--frames N"), std::string::npos);
}

TEST(GlobeCli, SidecarRecordsTheViewAndThePictureItsDefaults)
{
    globe_fixture f;
    const std::string out = f.dir + "/globe.png";
    const run_result r =
        globe({"--cm", "123.5", "--b0", "-7", "--pa", "15", "--sun", "200,4", out, f.jupiter});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Globe written to " + out, 0), 0u) << r.out;
    const map_metadata m = read_record(out + ".json");
    ASSERT_TRUE(m.frame);
    EXPECT_EQ(m.planet, "jupiter");
    EXPECT_EQ(m.system, "II");
    EXPECT_EQ(m.frame->view.cm, 123.5);
    EXPECT_EQ(m.frame->view.b0, -7);
    EXPECT_EQ(m.frame->view.pa, 15);
    ASSERT_TRUE(m.frame->view.sun);
    EXPECT_EQ(m.frame->view.sun->lon, 200);
    EXPECT_EQ(m.frame->view.sun->lat, 4);
    EXPECT_EQ(m.latitude, latitude_kind::graphic);
    const double f_jupiter = planet_flattening(*ephem::find_planet("jupiter"));
    ASSERT_TRUE(m.flattening);
    EXPECT_EQ(*m.flattening, f_jupiter);
    // One map pixel (2 degrees) a picture pixel at the centre: radius
    // 180 / (2 pi), the square of side 2 ceil(1.1 radius) around it.
    const double radius = 180 / (2 * M_PI);
    const int side = 2 * static_cast<int>(std::ceil(1.1 * radius));
    EXPECT_EQ(m.width, side);
    EXPECT_EQ(m.height, side);
    EXPECT_EQ(m.depth, 16);
    const std::string json = read_file(out + ".json");
    const std::string disk = json_field(json, "disk");
    EXPECT_EQ(json_field_number(disk, "x"), (side - 1) / 2.0);
    EXPECT_EQ(json_field_number(disk, "y"), (side - 1) / 2.0);
    EXPECT_NEAR(json_field_number(disk, "ra"), radius, 1e-12);
    EXPECT_NEAR(json_field_number(disk, "rp"), radius * apparent_polar_ratio(f_jupiter, -7), 1e-12);
    EXPECT_NE(json.find("\"maps\": [" + json_string(f.jupiter) + "]"), std::string::npos);
    const png_picture p = read_png_picture(out);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, side);
    EXPECT_EQ(p.depth, 16);
    EXPECT_EQ(p.channels, 4);
    EXPECT_EQ(p.at(0, 0, 3), 0);                    // off the disk
    EXPECT_EQ(p.at(side / 2, side / 2, 3), 65535);  // on it
}

TEST(GlobeCli, PpmIsThePictureOverBlackAndTheBytesDoNotDependOnThreads)
{
    globe_fixture f;
    const std::string png = f.dir + "/g.png", ppm = f.dir + "/g.ppm", other = f.dir + "/h.png";
    const std::vector<std::string> view = {"--cm",   "40",    "--b0",   "12", "--radius", "30.5",
                                           "--size", "70x64", "--grid", "30", "--sun",    "100,0"};
    auto run = [&](std::vector<std::string> extra, const std::string& out) {
        std::vector<std::string> a = view;
        a.insert(a.end(), extra.begin(), extra.end());
        a.push_back(out);
        a.push_back(f.plain);
        return globe(a);
    };
    ASSERT_EQ(run({"--depth", "8", "--threads", "1"}, png).status, 0);
    ASSERT_EQ(run({"--depth", "8", "--threads", "5"}, other).status, 0);
    EXPECT_EQ(read_file(png), read_file(other));
    ASSERT_EQ(run({}, ppm).status, 0);
    const png_picture p = read_png_picture(png);
    ASSERT_TRUE(p.ok);
    const std::string bytes = read_file(ppm);
    const std::string header = "P6\n# map image created by Velmora\n70 64\n255\n";
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    ASSERT_EQ(bytes.size(), header.size() + 70 * 64 * 3);
    int partial = 0;
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 70; x++) {
            const double a = p.at(x, y, 3) / 255;
            if (a > 0 && a < 1) partial++;
            for (int c = 0; c < 3; c++) {
                const int v =
                    static_cast<unsigned char>(bytes[header.size() + (y * 70 + x) * 3 + c]);
                ASSERT_NEAR(v, p.at(x, y, c) * a, 0.51) << x << "," << y;
            }
        }
    }
    EXPECT_GT(partial, 50);
}

// Two maps: the first holds data west of longitude 180 only, in one colour,
// the second everywhere in another. Each point takes the first with data.
TEST(GlobeCli, EachPointTakesTheFirstMapWithData)
{
    const std::string dir = make_temp_dir();
    test_map west;
    west.width = 360;
    west.height = 180;
    west.rgb.assign(360 * 180 * 3, 0.25);
    for (int i = 0; i < 180; i++)
        for (int j = 0; j < 360; j++) west.data.push_back((360 - j) % 360 >= 180 ? 1 : 0);
    test_map all = west;
    all.rgb.assign(360 * 180 * 3, 0.75);
    all.data.clear();
    write_test_map(dir + "/west.png", west);
    write_test_map(dir + "/all.png", all);
    const std::string out = dir + "/g.png";
    ASSERT_EQ(globe({"--cm", "180", "--b0", "0", "--radius", "50", out, dir + "/west.png",
                     dir + "/all.png"})
                  .status,
              0);
    const png_picture p = read_png_picture(out);
    ASSERT_TRUE(p.ok);
    const int c = p.width / 2;
    // West longitudes grow to the left: 180 and more left of the centre.
    EXPECT_NEAR(p.at(c - 20, c, 0), 0.25 * 65535, 2);
    EXPECT_NEAR(p.at(c + 20, c, 0), 0.75 * 65535, 2);
    EXPECT_EQ(p.at(c + 20, c, 3), 65535);
    // The first map alone leaves the east half without data.
    ASSERT_EQ(globe({"--cm", "180", "--b0", "0", "--radius", "50", out, dir + "/west.png"}).status,
              0);
    const png_picture q = read_png_picture(out);
    EXPECT_EQ(q.at(c - 20, c, 3), 65535);
    EXPECT_EQ(q.at(c + 20, c, 3), 0);
}

// The k-th frame of an animation is the picture at CM + k STEP, byte for
// byte; the names follow the field.
TEST(GlobeCli, AnimationFramesAreThePicturesAtTheirCentralMeridians)
{
    globe_fixture f;
    const std::string pattern = f.dir + "/turn_%03d.png";
    const run_result r = globe({"--cm", "350", "--b0", "5", "--radius", "20", "--frames", "4",
                                "--sun", "20,0", pattern, f.plain});
    ASSERT_EQ(r.status, 0) << r.err;
    const double cms[] = {350, 80, 170, 260};
    for (int k = 0; k < 4; k++) {
        const std::string name = f.dir + "/turn_00" + std::to_string(k) + ".png";
        const map_metadata m = read_record(name + ".json");
        ASSERT_TRUE(m.frame);
        EXPECT_NEAR(m.frame->view.cm, cms[k], 1e-9);
        EXPECT_NEAR(m.frame->view.sun->lon, std::fmod(20 + 90 * k, 360), 1e-9);
        const std::string single = f.dir + "/single.png";
        ASSERT_EQ(globe({"--cm", std::to_string(cms[k]), "--b0", "5", "--radius", "20", "--sun",
                         std::to_string(std::fmod(20 + 90 * k, 360)) + ",0", single, f.plain})
                      .status,
                  0);
        EXPECT_EQ(read_file(name), read_file(single)) << k;
    }
    // --step, a field with flags, and "%%".
    const run_result s = globe({"--cm", "0", "--b0", "0", "--radius", "10", "--frames", "3",
                                "--step", "-10", "--json", f.dir + "/s%%_%+d.png", f.plain});
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(std::count(s.out.begin(), s.out.end(), '\n'), 3);
    EXPECT_EQ(json_field(s.out, "status"), "\"ok\"");
    const char* names[] = {"s%_+0.png", "s%_+1.png", "s%_+2.png"};
    const double step_cms[] = {0, 350, 340};
    for (int k = 0; k < 3; k++) {
        const map_metadata m = read_record(f.dir + "/" + names[k] + ".json");
        EXPECT_NEAR(m.frame->view.cm, step_cms[k], 1e-9);
    }
}

ephem::ephemeris ephemeris_at(const char* planet, const std::string& utc)
{
    return ephem::compute_ephemeris(*ephem::find_planet(planet),
                                    *ephem::to_time_scales(*ephem::parse_utc_time(utc)));
}

// --time: the view from the Earth in the maps' system; --interval: each
// frame at its own time.
TEST(GlobeCli, TimeGivesTheEphemerisViewAndIntervalsTurnThePlanetAsItDid)
{
    globe_fixture f;
    const std::string pattern = f.dir + "/t%d.png";
    const run_result r = globe({"--time", "2026-12-24T03:00", "--north", "10", "--frames", "3",
                                "--interval", "30", "--radius", "20", pattern, f.jupiter});
    ASSERT_EQ(r.status, 0) << r.err;
    const char* times[] = {"2026-12-24T03:00", "2026-12-24T03:30", "2026-12-24T04:00"};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(times[k]);
        const ephem::ephemeris e = ephemeris_at("jupiter", times[k]);
        const map_metadata m = read_record(f.dir + "/t" + std::to_string(k) + ".png.json");
        ASSERT_TRUE(m.frame);
        const observation& o = m.frame->view;
        EXPECT_EQ(o.time_utc, std::string(times[k]) + ":00.000Z");
        EXPECT_NEAR(o.cm, *ephem::system_cm(e, "II"), 1e-9);
        EXPECT_NEAR(o.b0, e.b0, 1e-9);
        EXPECT_NEAR(o.pa, std::remainder(10 + e.p, 360), 1e-9);
        ASSERT_TRUE(o.sun);
        EXPECT_NEAR(o.sun->lon, *ephem::system_subsolar_lon(e, "II"), 1e-9);
        EXPECT_NEAR(o.sun->lat, e.ds, 1e-9);
    }
    // A CM of one's own is the first frame's and turns on with the planet.
    const run_result c =
        globe({"--time", "2026-12-24T03:00", "--cm", "100", "--frames", "2", "--interval", "60",
               "--radius", "20", f.dir + "/c%d.png", f.jupiter});
    ASSERT_EQ(c.status, 0) << c.err;
    const double turn = *ephem::system_cm(ephemeris_at("jupiter", "2026-12-24T04:00"), "II") -
                        *ephem::system_cm(ephemeris_at("jupiter", "2026-12-24T03:00"), "II");
    EXPECT_NEAR(read_record(f.dir + "/c0.png.json").frame->view.cm, 100, 1e-9);
    EXPECT_NEAR(read_record(f.dir + "/c1.png.json").frame->view.cm,
                std::fmod(100 + turn + 720, 360), 1e-9);
}

}  // namespace
