// velmora_fit end to end: its output formats, its refusals and its use with velmora.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "render.h"
#include "run_program.h"
#ifdef VELMORA_MAP_BIN
#include "ephemeris.h"
#include "planet_constants.h"
#include "time_scales.h"
#include "utc_time.h"
#endif

namespace
{

// An oblate disk turned by 20 degrees, written as a 16-bit PPM.
std::string oblate_frame(const std::string& dir)
{
    render::disk_scene s;
    s.width = 420;
    s.height = 380;
    s.xc = 208.4;
    s.yc = 186.1;
    s.ra = 160;
    s.rp = 148;
    s.posangle_deg = 20;
    s.sky = 12;
    s.blur_sigma = 1.2;
    s.noise_sigma = 1.5;
    const std::string path = dir + "/oblate.ppm";
    EXPECT_TRUE(render::write_ppm16_file(path, s.width, s.height, render::render_disk16(s)));
    return path;
}

// The numbers in a text, in order (key names hold none).
std::vector<double> numbers_in(const std::string& text)
{
    std::vector<double> v;
    const char* p = text.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || (*p == '-' && p[1] >= '0' && p[1] <= '9')) {
            char* end = nullptr;
            v.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return v;
}

// The names before a colon: "name":
std::vector<std::string> keys_in(const std::string& text)
{
    std::vector<std::string> keys;
    for (std::size_t at = text.find("\":"); at != std::string::npos;
         at = text.find("\":", at + 1)) {
        const std::size_t open = text.rfind('"', at - 1);
        keys.push_back(text.substr(open + 1, at - open - 1));
    }
    return keys;
}

// "A B C D\n" with each number written with three decimals.
bool is_four_numbers_line(const std::string& line)
{
    std::istringstream in(line);
    int count = 0;
    for (std::string w; in >> w; ++count) {
        const std::size_t dot = w.find('.');
        if (dot == std::string::npos || w.size() - dot != 4) return false;
        char* end = nullptr;
        std::strtod(w.c_str(), &end);
        if (*end) return false;
    }
    return count == 4 && line.back() == '\n' && std::count(line.begin(), line.end(), '\n') == 1;
}

TEST(FitCli, JsonHasExactlyTheKeysAndLimbPointsFollowTheAxes)
{
    const std::string dir = make_temp_dir();
    const run_result r = run_program(VELMORA_FIT_BIN, {"--json", oblate_frame(dir)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);

    const std::vector<std::string> keys = keys_in(r.out);
    const std::vector<std::string> expected = {"x",         "y",    "ra",    "rp",          "pa",
                                               "pa_fitted", "sky",  "rms",   "edge_points", "limb",
                                               "east",      "west", "north", "south"};
    EXPECT_EQ(keys, expected);
    EXPECT_NE(r.out.find("\"pa_fitted\": true"), std::string::npos);

    // x y ra rp pa sky rms edge_points, then east, west, north, south as pairs
    const std::vector<double> v = numbers_in(r.out);
    ASSERT_EQ(v.size(), 16u);
    const double x = v[0], y = v[1], ra = v[2], rp = v[3], pa = v[4] * 3.141592653589793 / 180;
    EXPECT_NEAR(x, 208.4, 0.25);
    EXPECT_NEAR(y, 186.1, 0.25);
    EXPECT_NEAR(ra, 160, 0.25);
    EXPECT_NEAR(rp, 148, 0.25);
    EXPECT_NEAR(v[4], 20, 0.25);
    EXPECT_NEAR(v[5], 12, 0.5);
    const double limb[8] = {x + ra * std::cos(pa), y - ra * std::sin(pa), x - ra * std::cos(pa),
                            y + ra * std::sin(pa), x - rp * std::sin(pa), y - rp * std::cos(pa),
                            x + rp * std::sin(pa), y + rp * std::cos(pa)};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[8 + i], limb[i], 1e-9) << i;
}

TEST(FitCli, ForLinesAreTheLimbPointsOfEachProgram)
{
    const std::string dir = make_temp_dir();
    const std::string img = oblate_frame(dir);
    const std::vector<double> all = numbers_in(run_program(VELMORA_FIT_BIN, {"--json", img}).out);
    ASSERT_EQ(all.size(), 16u);
    const run_result east_west = run_program(VELMORA_FIT_BIN, {"--for", "velmora", img});
    const run_result north_south = run_program(VELMORA_FIT_BIN, {"--for", "velmora_phase", img});
    ASSERT_EQ(east_west.status, 0);
    ASSERT_EQ(north_south.status, 0);
    EXPECT_TRUE(is_four_numbers_line(east_west.out)) << east_west.out;
    EXPECT_TRUE(is_four_numbers_line(north_south.out)) << north_south.out;
    const std::vector<double> ew = numbers_in(east_west.out), ns = numbers_in(north_south.out);
    ASSERT_EQ(ew.size(), 4u);
    ASSERT_EQ(ns.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(ew[i], all[8 + i], 0.0005);
        EXPECT_NEAR(ns[i], all[12 + i], 0.0005);
    }
}

// The line fills velmora's four limb arguments, and velmora maps the frame with them.
TEST(FitCli, VelmoraTakesTheForLine)
{
    const std::string dir = make_temp_dir();
    const std::string img = oblate_frame(dir), map = dir + "/map.ppm";
    const run_result fit = run_program(VELMORA_FIT_BIN, {"--for", "velmora", img});
    ASSERT_EQ(fit.status, 0);
    std::istringstream in(fit.out);
    std::vector<std::string> args = {img, map, "120", "0"};
    for (std::string word; in >> word;) args.push_back(word);
    for (const char* a : {"40", "80", "1", "0.5"}) args.push_back(a);
    const run_result r = run_program(VELMORA_BIN, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(file_exists(map));
}

TEST(FitCli, FailuresSayWhyOnOneLineAndPrintNothingElse)
{
    const std::string dir = make_temp_dir();
    const std::string blank = dir + "/blank.ppm";
    render::disk_scene s;
    s.ra = s.rp = 1;
    s.xc = s.yc = -100;  // off the frame: sky only
    s.sky = 10;
    s.noise_sigma = 2;
    ASSERT_TRUE(render::write_ppm_file(blank, s.width, s.height, render::render_disk(s)));
    const std::string good = oblate_frame(dir);
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{blank}, blank + ": no planet disk found"},
        {{"--json", dir + "/missing.ppm"}, dir + "/missing.ppm"},
        {{"--flattening", "1.5", good}, "--flattening"},
        {{"--ithr", "300", good}, "--ithr"},
        {{"--pa", "north", good}, "--pa"},
        {{"--for", "velmora_polar", good}, "--for"},
        {{"--bogus", good}, "--bogus"},
        {{"--json"}, "IMGFILE"},
        {{good, good}, "unexpected argument"},
        {{"--sun-pa", "30", good}, "--sun-pa and --phase go together"},
        {{"--sun-pa", "30", "--phase", "200", good}, "--phase must lie within 0...180"},
        {{"--time", "2026-12-24T03:00", good}, "--time needs --planet"},
        {{"--planet", "mars", "--sun-pa", "0", "--phase", "20", good}, "not both"},
#ifdef VELMORA_MAP_BIN
        {{"--planet", "pluto", good}, "pluto"},
        {{"--planet", "jupiter", good}, "--time"},
#else
        {{"--planet", "jupiter", good}, "needs the ephemeris"},
#endif
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_FIT_BIN, c.args);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_EQ(r.out, "") << c.says;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// A gibbous Mars: with the Sun's side given (by hand, or by the ephemeris at the frame's time)
// its lit limb alone is fitted. The wrong side leaves only the terminator's side, which is
// refused rather than fitted.
TEST(FitCli, SunsSideFromTheOptionsOrTheEphemeris)
{
    const std::string dir = make_temp_dir();
    render::disk_scene s;
    s.width = 420;
    s.height = 400;
    s.xc = 209.6;
    s.yc = 201.3;
    s.ra = s.rp = 160;
    s.sky = 8;
    s.blur_sigma = 1.5;
    s.noise_sigma = 1.5;
    s.cm_deg = 120;
    s.b0_deg = -15;
    s.posangle_deg = 25;
    s.phase_deg = 38;
    const std::string img = dir + "/gibbous.ppm";
    ASSERT_TRUE(render::write_ppm_file(img, s.width, s.height, render::render_disk(s)));
    // The bright limb: the east end of the equator, 90 degrees clockwise from the pole.
    const std::string bright = std::to_string(s.posangle_deg - 90);
    struct run {
        std::vector<std::string> args;
        bool fits;
    };
    std::vector<run> runs = {
        {{"--sun-pa", bright, "--phase", "38", img}, true},
        {{"--sun-pa", std::to_string(s.posangle_deg + 90), "--phase", "38", img}, false}};
#ifdef VELMORA_MAP_BIN
    // Mars on 2026-11-01 at 00:00 UTC, north up: the ephemeris' geometry rendered.
    const ephem::ephemeris e = ephem::compute_ephemeris(
        *ephem::find_planet("mars"),
        *ephem::to_time_scales(*ephem::parse_utc_time("2026-11-01T00:00")));
    render::disk_scene m = s;
    m.cm_deg = e.cm;
    m.b0_deg = e.b0;
    m.posangle_deg = e.p;
    m.sun_at_point = true;
    m.sun_lat_deg = e.ds;
    m.sun_west_lon_deg = e.subsolar_lon;
    const std::string mars = dir + "/mars.ppm";
    ASSERT_TRUE(render::write_ppm_file(mars, m.width, m.height, render::render_disk(m)));
    runs.push_back({{"--planet", "mars", "--time", "2026-11-01T00:00", mars}, true});
#endif
    for (const run& r : runs) {
        const run_result out = run_program(VELMORA_FIT_BIN, r.args);
        SCOPED_TRACE(r.args[1]);
        if (!r.fits) {
            EXPECT_EQ(out.status, 1);
            continue;
        }
        ASSERT_EQ(out.status, 0) << out.err;
        const std::vector<double> v = numbers_in(out.out);
        ASSERT_GE(v.size(), 4u);
        EXPECT_LT(std::hypot(v[0] - s.xc, v[1] - s.yc), 0.25);
        EXPECT_NEAR(v[2], s.ra, 0.25);
    }
}

TEST(FitCli, UsageOnNoArgumentsAndHelp)
{
    const run_result none = run_program(VELMORA_FIT_BIN, {});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err.rfind("usage: velmora_fit", 0), 0u);
    const run_result help = run_program(VELMORA_FIT_BIN, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, none.err);
}

}  // namespace
