// velmora_derotate's command line and files: each refusal names the frame or
// option and leaves nothing behind; a frame's time from FRAME@UTC, FITS
// DATE-OBS + EXPTIME / 2 or its name; the instant and the reference; every
// output format holding the same samples; the sidecar; --skip-bad; the same
// bytes for any thread count.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "derotation_scenes.h"
#include "frame.h"
#include "frame_inputs.h"
#include "json_read.h"
#include "read_image.h"
#include "run_program.h"

namespace
{

// Four small frames of Jupiter over six minutes, rendered once.
class DerotateCli : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir_ = new std::string(make_temp_dir());
        spec_ = new sequence_spec;
        spec_->tex.kind = spheroid::texture_kind::banded;
        spec_->start = {2026, 1, 10, 3, 0, 0};
        spec_->minutes = 6;
        spec_->count = 4;
        spec_->width = 140;
        spec_->height = 120;
        spec_->ra = 45;
        spec_->drift = 5;
        spec_->supersample = 2;
        std::string problem;
        frames_ = new std::vector<sequence_frame>(render_sequence(*spec_, *dir_, problem));
        ASSERT_EQ(problem, "");
    }
    static void TearDownTestSuite()
    {
        delete frames_;
        delete spec_;
        delete dir_;
    }

    static std::vector<std::string> frame_paths()
    {
        std::vector<std::string> p;
        for (const sequence_frame& f : *frames_) p.push_back(f.path);
        return p;
    }

    // The program on `args` then the frames (when `with_frames`).
    static run_result derotate(std::vector<std::string> args, bool with_frames = true)
    {
        if (with_frames)
            for (const std::string& p : frame_paths()) args.push_back(p);
        return run_program(VELMORA_DEROTATE_BIN, args);
    }

    static json_value record_of(const std::string& out)
    {
        json_value v;
        std::string error;
        EXPECT_TRUE(parse_json(read_file(out + ".json"), v, error)) << error;
        return v;
    }

    static frame read_back(const std::string& path)
    {
        frame f;
        std::string error;
        EXPECT_TRUE(read_frame(path.c_str(), f, error)) << error;
        return f;
    }

    static std::string* dir_;
    static sequence_spec* spec_;
    static std::vector<sequence_frame>* frames_;
};

std::string* DerotateCli::dir_ = nullptr;
sequence_spec* DerotateCli::spec_ = nullptr;
std::vector<sequence_frame>* DerotateCli::frames_ = nullptr;

struct refusal_case {
    const char* what;
    std::vector<std::string> args;  // {OUT} stands for the output, {F1}... for the frames
    bool with_frames;
    const char* message_part;  // in the one line
};

TEST_F(DerotateCli, RefusalsNameTheirCauseAndLeaveNothing)
{
    const std::string dir = make_temp_dir();
    const std::string garbage = dir + "/garbage.tif";
    write_file(garbage, "not an image at all");
    const std::string untimed = dir + "/frame.tif";
    write_file(untimed, read_file((*frames_)[0].path));
    const std::string black = dir + "/2026-01-10-0302_0_black.pgm";
    write_file(black, "P5\n40 30\n255\n" + std::string(40 * 30, '\0'));
    const std::vector<std::string> f = frame_paths();
    const refusal_case cases[] = {
        {"no planet", {"{OUT}"}, true, "--planet is required"},
        {"unknown option", {"--planet", "jupiter", "--frobnicate", "{OUT}"}, true, "--frobnicate"},
        {"output name", {"--planet", "jupiter", dir + "/out.jpg"}, true, "out.jpg"},
        {"no frames", {"--planet", "jupiter", "{OUT}"}, false, "No frames"},
        {"rgb needs three", {"--planet", "jupiter", "--rgb", "{OUT}", f[0], f[1]}, false, "three"},
        {"reference out of range",
         {"--planet", "jupiter", "--reference", "5", "{OUT}"},
         true,
         "--reference 5"},
        {"reader refuses", {"--planet", "jupiter", "{OUT}", f[0], garbage}, false, "garbage.tif"},
        {"missing frame",
         {"--planet", "jupiter", "{OUT}", f[0], dir + "/none.tif"},
         false,
         "none.tif"},
        {"no time",
         {"--planet", "jupiter", "{OUT}", f[0], untimed},
         false,
         "frame.tif has no time"},
        {"beyond the span",
         {"--planet", "jupiter", "--to", "2026-01-10T06:00", "{OUT}"},
         true,
         "--max-span"},
        {"output is a frame", {"--planet", "jupiter", f[1]}, true, f[1].c_str()},
        {"photometry word",
         {"--planet", "jupiter", "--photometry", "lambert", "{OUT}"},
         true,
         "--photometry lambert"},
        {"two laws",
         {"--planet", "jupiter", "--beta", "0.5", "--photometry", "minnaert", "{OUT}"},
         true,
         "--beta and --photometry"},
        {"ppm of 16 bits",
         {"--planet", "jupiter", "--depth", "16", dir + "/out.ppm"},
         true,
         "--depth 16"},
        {"rgb with balance",
         {"--planet", "jupiter", "--rgb", "--balance", "{OUT}", f[0], f[1], f[2]},
         false,
         "--balance"},
        {"disk not fitted", {"--planet", "jupiter", "{OUT}", f[0], black}, false, "black.pgm"},
        {"planet unknown", {"--planet", "pluto", "{OUT}"}, true, "pluto"},
        {"time after @",
         {"--planet", "jupiter", "{OUT}", f[0] + "@2026-13-01T00:00"},
         false,
         "2026-13-01T00:00 after @ is not a UTC time"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir + "/out.png";
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(a == "{OUT}" ? out : a);
        const run_result r = derotate(args, c.with_frames);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(file_exists(out));
        EXPECT_FALSE(file_exists(out + ".json"));
        EXPECT_FALSE(file_exists(dir + "/out.ppm"));
    }
    // Without arguments the usage, and with --help on the standard output.
    EXPECT_EQ(derotate({}, false).status, 1);
    const run_result help = derotate({"--help"}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Syntax:"), std::string::npos);
}

// A frame's time: FRAME@UTC before everything, then FITS DATE-OBS plus half
// of EXPTIME, then the name; the instant half way between the earliest and
// the latest.
TEST_F(DerotateCli, EachFrameTakesItsTimeFromWhereItIsGiven)
{
    const std::string dir = make_temp_dir();
    // A FITS copy of frame 2 without a time in its name, DATE-OBS 30 s before
    // its time and EXPTIME 60 s.
    spheroid::frame image = spheroid::render_frame((*frames_)[1].scene);
    spheroid::file_options o;
    o.date_obs = spheroid::iso_text(spheroid::add_seconds((*frames_)[1].time, -30));
    o.exptime = 60;
    const std::string fits = dir + "/second.fits";
    ASSERT_EQ(spheroid::write_frame(fits, image, o), "");
    // Frame 3 with its time given (30 s after the time its name says).
    const std::string given = spheroid::iso_text(spheroid::add_seconds((*frames_)[2].time, 30));
    const std::string out = dir + "/out.png";
    const run_result r = derotate({"--planet", "jupiter", out, (*frames_)[0].path, fits,
                                   (*frames_)[2].path + "@" + given, (*frames_)[3].path},
                                  false);
    ASSERT_EQ(r.status, 0) << r.err;
    const json_value rec = record_of(out);
    const json_value& fr = *rec.find("frames");
    ASSERT_EQ(fr.items.size(), 4u);
    EXPECT_EQ(fr.items[1].find("time_source")->text, "DATE-OBS");
    EXPECT_EQ(fr.items[1].find("time_utc")->text.substr(0, 19),
              (*frames_)[1].time_utc.substr(0, 19));
    EXPECT_EQ(fr.items[2].find("time_source")->text, "FRAME@UTC");
    EXPECT_EQ(fr.items[2].find("time_utc")->text.substr(0, 19), given.substr(0, 19));
    EXPECT_EQ(fr.items[3].find("time_source")->text, "file name");
    EXPECT_EQ(rec.find("instant")->text.substr(0, 19), sequence_middle(*spec_).substr(0, 19));
    // The frames' CM from their times: 0.6 degrees a minute apart on Jupiter.
    const double cm0 = fr.items[0].find("cm")->number, cm3 = fr.items[3].find("cm")->number;
    EXPECT_NEAR(cm3 - cm0, 870.27 / 1440 * 6, 0.01);
}

// The reference: the frame nearest the instant, or --reference; the output
// has its size, its disk and its pixels off the disk, and the CM, B0 and P
// of the instant.
TEST_F(DerotateCli, TheOutputIsTheReferenceFrameAtTheInstant)
{
    const std::string dir = make_temp_dir();
    // Frame 1 on a larger canvas: the output takes its size when it is the
    // reference.
    spheroid::scene wide = (*frames_)[0].scene;
    wide.geo.width = 170;
    wide.geo.x += 20;
    const std::string first = dir + "/" + spheroid::time_stamp((*frames_)[0].time) + "_wide.tif";
    ASSERT_EQ(spheroid::write_frame(first, spheroid::render_frame(wide), {}), "");
    std::vector<std::string> frames = frame_paths();
    frames[0] = first;
    const std::string out = dir + "/out.png";
    std::vector<std::string> args = {
        "--planet", "jupiter", "--reference", "1", "--to", "2026-01-10T03:04:00", out};
    args.insert(args.end(), frames.begin(), frames.end());
    run_result r = run_program(VELMORA_DEROTATE_BIN, args);
    ASSERT_EQ(r.status, 0) << r.err;
    json_value rec = record_of(out);
    EXPECT_EQ(rec.find("reference")->number, 1);
    EXPECT_EQ(rec.find("width")->number, 170);
    EXPECT_EQ(rec.find("instant")->text, "2026-01-10T03:04:00.000Z");
    spheroid::view at;
    ASSERT_TRUE(ephemeris_view("jupiter", "", "2026-01-10T03:04:00", at));
    EXPECT_NEAR(rec.find("cm")->number, at.cm_deg, 1e-9);
    EXPECT_NEAR(rec.find("b0")->number, at.b0_deg, 1e-9);
    EXPECT_NEAR(rec.find("pa")->number, at.pa_deg, 1e-9);
    const frame output = read_back(out), input = read_back(first);
    ASSERT_EQ(output.width, 170);
    // Off the disk, the reference frame's pixels as they are.
    const size_t corner = (static_cast<size_t>(5) * output.width + 3) * 3;
    for (int c = 0; c < 3; c++) EXPECT_EQ(output.rgb[corner + c], input.rgb[corner + c]);

    // By default the frame nearest 03:04 is the third (03:04:00).
    args[3] = "2026-01-10T03:04:00";
    args.erase(args.begin() + 2, args.begin() + 4);
    r = run_program(VELMORA_DEROTATE_BIN, args);
    ASSERT_EQ(r.status, 0) << r.err;
    rec = record_of(out);
    EXPECT_EQ(rec.find("reference")->number, 3);
    EXPECT_EQ(rec.find("width")->number, 140);
    // Half way between the second and the third: the first of the two.
    args[3] = "2026-01-10T03:03:00";
    r = run_program(VELMORA_DEROTATE_BIN, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(record_of(out).find("reference")->number, 2);
}

// Every format holds the same samples: PNG and TIFF at 16 bits, TIFF and
// PPM at 8 (v / 257 rounded), FITS as floats v / 65535 with DATE-OBS the
// instant; and the bytes are the same for any thread count.
TEST_F(DerotateCli, EveryFormatHoldsTheSameDerotation)
{
    const std::string dir = make_temp_dir();
    auto run = [&](const std::string& out, std::vector<std::string> more) {
        std::vector<std::string> args = {"--planet", "jupiter"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(out);
        const run_result r = derotate(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return read_back(out);
    };
    const frame png = run(dir + "/a.png", {"--threads", "1"});
    ASSERT_GT(png.width, 0);
    EXPECT_EQ(png.depth, 16);
    run(dir + "/b.png", {"--threads", "7"});
    EXPECT_TRUE(read_file(dir + "/a.png") == read_file(dir + "/b.png")) << "1 and 7 threads differ";
    const frame tif = run(dir + "/a.tif", {});
    EXPECT_EQ(std::vector<uint16_t>(tif.rgb.begin(), tif.rgb.end()),
              std::vector<uint16_t>(png.rgb.begin(), png.rgb.end()));
    const frame fits = run(dir + "/a.fits", {});
    const frame tif8 = run(dir + "/a8.tif", {"--depth", "8"});
    const frame ppm = run(dir + "/a.ppm", {});
    size_t off8 = 0, offf = 0;
    for (size_t k = 0; k < png.rgb.size(); k++) {
        const uint16_t v8 = static_cast<uint16_t>(std::floor(png.rgb[k] / 257.0 + 0.5) * 257);
        off8 += tif8.rgb[k] != v8 || ppm.rgb[k] != v8;
        offf += fits.rgb[k] != png.rgb[k];
    }
    EXPECT_EQ(off8, 0u);
    EXPECT_EQ(offf, 0u);  // the reader takes the floats back to 0...65535
    EXPECT_EQ(tif8.depth, 8);
    EXPECT_EQ(fits.date_obs.substr(0, 19), sequence_middle(*spec_).substr(0, 19));
}

// --skip-bad leaves out a frame whose disk can't be fitted, with one
// warning naming it; the sidecar says why.
TEST_F(DerotateCli, SkipBadLeavesOutAFrameWithoutADisk)
{
    const std::string dir = make_temp_dir();
    const std::string black = dir + "/2026-01-10-0302_0_black.pgm";
    write_file(black, "P5\n140 120\n255\n" + std::string(140 * 120, '\0'));
    const std::string out = dir + "/out.png";
    std::vector<std::string> args = {"--planet", "jupiter", "--skip-bad", out};
    for (const std::string& p : frame_paths()) args.push_back(p);
    args.push_back(black);
    const run_result r = run_program(VELMORA_DEROTATE_BIN, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("black.pgm"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const json_value rec = record_of(out);
    const json_value& fr = *rec.find("frames");
    ASSERT_EQ(fr.items.size(), 5u);
    EXPECT_EQ(fr.items[4].find("skipped")->type, json_value::kind::string);
    EXPECT_EQ(fr.items[4].find("weight_share")->number, 0);
    double shares = 0;
    for (const json_value& f : fr.items) shares += f.find("weight_share")->number;
    EXPECT_NEAR(shares, 1, 1e-12);
    EXPECT_EQ(fr.items[0].find("skipped")->type, json_value::kind::null);
}

// The output and its sidecar are replaced together: when the sidecar can't
// be written, the old output is left as it was, and no temporary stays.
TEST_F(DerotateCli, AFailedWriteLeavesTheOldFiles)
{
    const std::string dir = make_temp_dir();
    const std::string out = dir + "/out.png";
    write_file(out, "the old output");
    ASSERT_EQ(mkdir((out + ".json").c_str(), 0700), 0);  // not a file the sidecar can replace
    const run_result r = derotate({"--planet", "jupiter", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out.png.json"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(out), "the old output");
    // The old output and the directory in the sidecar's way, nothing else.
    const auto entries = std::distance(std::filesystem::directory_iterator(dir),
                                       std::filesystem::directory_iterator{});
    EXPECT_EQ(entries, 2);
    const run_result missing = derotate({"--planet", "jupiter", dir + "/no/such/out.tif"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("out.tif"), std::string::npos) << missing.err;
}

// Frames stored mirrored (taken through a diagonal) and read with --flip
// give the output the frames as the sky shows them give, sample for sample.
TEST_F(DerotateCli, MirroredFramesWithFlipGiveTheSameOutput)
{
    const std::string dir = make_temp_dir();
    std::vector<std::string> args = {"--planet", "jupiter", "--flip", dir + "/flipped.png"};
    for (const sequence_frame& f : *frames_) {
        spheroid::frame image = spheroid::render_frame(f.scene);
        for (int y = 0; y < image.height; y++)
            for (int a = 0, b = image.width - 1; a < b; a++, b--)
                for (int c = 0; c < 3; c++) std::swap(image.at(a, y, c), image.at(b, y, c));
        const std::string path = dir + "/" + spheroid::time_stamp(f.time) + "_mirrored.tif";
        ASSERT_EQ(spheroid::write_frame(path, image, {}), "");
        args.push_back(path);
    }
    const run_result flipped = run_program(VELMORA_DEROTATE_BIN, args);
    ASSERT_EQ(flipped.status, 0) << flipped.err;
    const run_result plain = derotate({"--planet", "jupiter", dir + "/plain.png"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const frame a = read_back(dir + "/flipped.png"), b = read_back(dir + "/plain.png");
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    size_t differ = 0;
    for (size_t k = 0; k < a.rgb.size(); k++) differ += a.rgb[k] != b.rgb[k];
    EXPECT_EQ(differ, 0u);
}

// Grey frames give a grey output.
TEST_F(DerotateCli, GreyFramesGiveAGreyOutput)
{
    const std::string dir = make_temp_dir();
    sequence_spec grey = *spec_;
    grey.grey = 3;
    grey.count = 3;
    std::string problem;
    const std::vector<sequence_frame> frames = render_sequence(grey, dir, problem);
    ASSERT_EQ(problem, "");
    const std::string out = dir + "/grey.png";
    std::vector<std::string> args = {"--planet", "jupiter", "--json", out};
    for (const sequence_frame& f : frames) args.push_back(f.path);
    const run_result r = run_program(VELMORA_DEROTATE_BIN, args);
    ASSERT_EQ(r.status, 0) << r.err;
    json_value line;
    std::string error;
    ASSERT_TRUE(parse_json(r.out, line, error)) << error << r.out;
    EXPECT_EQ(line.find("status")->text, "ok");
    EXPECT_EQ(line.find("channels")->number, 1);
    // PNG colour type 0: grey.
    const std::string bytes = read_file(out);
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[25], 0);
}

// FRAME@UTC is the file and a time only when the whole is not a file and
// what follows the last @ reads as a time.
TEST(DerotateFrames, AtSplitsATimeFromTheName)
{
    const std::string dir = make_temp_dir();
    const std::string odd = dir + "/a@2026-01-10T03:00";
    write_file(odd, "x");
    struct split_case {
        std::string argument, path, time;
    };
    const split_case cases[] = {
        {"f.tif@2026-01-10T03:04:30", "f.tif", "2026-01-10T03:04:30"},
        {"me@home.tif", "me@home.tif", ""},
        {"x@y@2026-01-10T03:04Z", "x@y", "2026-01-10T03:04Z"},
        {odd, odd, ""},
        {"f.tif@", "f.tif@", ""},
    };
    for (const split_case& c : cases) {
        std::string path, time;
        split_frame_argument(c.argument, path, time);
        EXPECT_EQ(path, c.path) << c.argument;
        EXPECT_EQ(time, c.time) << c.argument;
    }
}

}  // namespace
