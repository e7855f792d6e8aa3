// The programs' long options read alike: "--opt value" and "--opt=value" are
// the same run, "--" ends the options, numbers are strictly decimal, flags
// take no value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render.h"
#include "roundtrip.h"
#include "run_program.h"

namespace
{

struct scene_files {
    std::string dir, frame, map;  // map: velmora's equatorial map of the frame
};

scene_files make_scene()
{
    scene_files f;
    f.dir = make_temp_dir();
    f.frame = f.dir + "/frame.ppm";
    render::disk_scene s;
    s.width = 240;
    s.height = 200;
    s.xc = 120.2;
    s.yc = 99.6;
    s.ra = s.rp = 70;
    s.cm_deg = 120;
    s.b0_deg = -8;
    s.beta = 0.5;
    EXPECT_TRUE(write_scene(f.frame, s));
    f.map = f.dir + "/map.ppm";
    const run_result r = run_program(VELMORA_BIN, {f.frame, f.map, "120", "-8", "190.2", "99.6",
                                                   "50.2", "99.6", "20", "80", "1", "0.5"});
    EXPECT_EQ(r.status, 0) << r.err;
    return f;
}

TEST(OptionSpellings, WithAnEqualsSignTheRunIsTheSame)
{
    const scene_files f = make_scene();
    const std::string out_a = f.dir + "/a.ppm", out_b = f.dir + "/b.ppm";
    const std::string mosaic_map = f.map + ":120:-8";
    struct spelling_case {
        const char* program;
        std::vector<std::string> spaced, joined;
        std::string out_a, out_b;  // files the two runs write, compared too
    };
    std::vector<spelling_case> cases = {
        {VELMORA_FIT_BIN,
         {"--pa", "12", "--ithr", "20", "--for", "velmora", f.frame},
         {"--pa=12", "--ithr=20", "--for=velmora", f.frame},
         "",
         ""},
        {VELMORA_FIT_BIN,
         {"--flattening", "0", "--", f.frame},
         {"--flattening=0", f.frame},
         "",
         ""},
        {VELMORA_MOSAIC_BIN,
         {"--power", "3", "--mode", "best", "--feather", "3", out_a, mosaic_map},
         {"--power=3", "--mode=best", "--feather=3", "--", out_b, mosaic_map},
         out_a,
         out_b},
    };
#ifdef VELMORA_MAP_BIN
    const std::string png_a = f.dir + "/a.png", png_b = f.dir + "/b.png";
    cases.push_back(
        {VELMORA_MAP_BIN,
         {"--cm", "120", "--b0", "-8", "--gpp", "2", "--projection", "north", f.frame, png_a},
         {"--cm=120", "--b0=-8", "--gpp=2", "--projection=north", f.frame, png_b},
         png_a,
         png_b});
#endif
    for (const spelling_case& c : cases) {
        SCOPED_TRACE(c.joined[0]);
        const run_result a = run_program(c.program, c.spaced);
        const run_result b = run_program(c.program, c.joined);
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(a.err, "");
        EXPECT_EQ(b.err, "");
        if (!c.out_b.empty()) {
            // The output's name is printed; read the files themselves instead.
            EXPECT_EQ(read_file(c.out_a), read_file(c.out_b));
            EXPECT_FALSE(read_file(c.out_a).empty());
        } else {
            EXPECT_EQ(a.out, b.out);
            EXPECT_FALSE(a.out.empty());
        }
    }
}

TEST(OptionSpellings, StrictNumbersAndBareFlagsInEveryProgram)
{
    const scene_files f = make_scene();
    const std::string out = f.dir + "/out.ppm";
    const std::string mosaic_map = f.map + ":120:-8";
    struct refusal_case {
        const char* program;
        std::vector<std::string> args;
        std::string err;
    };
    std::vector<refusal_case> cases = {
        {VELMORA_FIT_BIN,
         {"--pa", "0x10", f.frame},
         "velmora_fit: malformed value for --pa: 0x10\n"},
        {VELMORA_FIT_BIN,
         {"--flattening=1", f.frame},
         "velmora_fit: --flattening must lie within 0 <= F < 1\n"},
        {VELMORA_FIT_BIN, {"--json=1", f.frame}, "velmora_fit: --json takes no value\n"},
        {VELMORA_MOSAIC_BIN,
         {"--power=0x10", out, mosaic_map},
         "Option --power 0x10 is invalid (must be in range 0...16).\n"},
        {VELMORA_MOSAIC_BIN,
         {"--feather=2.5", out, mosaic_map},
         "Option --feather 2.5 must be a whole number.\n"},
        {VELMORA_MOSAIC_BIN,
         {"--balance=yes", out, mosaic_map},
         "Option --balance takes no value.\n"},
        {VELMORA_MOSAIC_BIN, {"--mode=", out, mosaic_map}, "Option --mode must be mean or best.\n"},
    };
#ifdef VELMORA_MAP_BIN
    cases.push_back({VELMORA_MAP_BIN,
                     {"--cm", "120", "--b0", "-8", "--pa", "0x10", f.frame, f.dir + "/m.png"},
                     "Position angle --pa 0x10 is invalid (must be in range -180...180).\n"});
    cases.push_back({VELMORA_MAP_BIN,
                     {"--cm", "120", "--b0", "-8", "--threads=1.5", f.frame, f.dir + "/m.png"},
                     "Thread count --threads 1.5 is invalid (must be a whole number 0...256).\n"});
    cases.push_back({VELMORA_MAP_BIN,
                     {"--cm", "120", "--b0", "-8", "--flip=1", f.frame, f.dir + "/m.png"},
                     "Option --flip takes no value.\n"});
#endif
    for (const refusal_case& c : cases) {
        const run_result r = run_program(c.program, c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "") << c.err;
    }
    EXPECT_FALSE(file_exists(out));
    EXPECT_FALSE(file_exists(f.dir + "/m.png"));
}

}  // namespace
