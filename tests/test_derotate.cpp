// velmora_derotate on sequences of the true-spheroid renderer: the output
// against the planet rendered at the instant, beside the derotation that
// knows every frame's true geometry and the reference frame alone; where its
// features lie (cross-correlation); three channel frames minutes apart into
// one colour frame; and what plain averaging smears.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "derotation_scenes.h"
#include "frame.h"
#include "json_read.h"
#include "read_image.h"
#include "run_program.h"

namespace
{

struct derotated {
    rgb_plane image;
    json_value record;
    size_t reference = 0;  // 0-based
    std::string instant;
};

// Runs the program on the frames (the instant its default); the output and
// its sidecar.
derotated run_derotate(const sequence_spec& plan, const std::vector<sequence_frame>& frames,
                       const std::string& out, std::vector<std::string> options = {})
{
    derotated d;
    std::vector<std::string> args = {"--planet", plan.planet};
    if (!plan.system.empty()) {
        args.push_back("--system");
        args.push_back(plan.system);
    }
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(out);
    for (const sequence_frame& f : frames) args.push_back(f.path);
    const run_result r = run_program(VELMORA_DEROTATE_BIN, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (r.status != 0) return d;
    frame f;
    std::string error;
    EXPECT_TRUE(read_frame(out.c_str(), f, error)) << error;
    d.image = plane_of(f.width, f.height, std::vector<uint16_t>(f.rgb.begin(), f.rgb.end()));
    EXPECT_TRUE(parse_json(read_file(out + ".json"), d.record, error)) << error;
    if (const json_value* ref = d.record.find("reference"))
        d.reference = static_cast<size_t>(ref->number) - 1;
    if (const json_value* instant = d.record.find("instant")) d.instant = instant->text;
    return d;
}

struct roundtrip_case {
    const char* name;
    sequence_spec plan;
};

sequence_spec jupiter_sequence()
{
    sequence_spec s;
    s.planet = "jupiter";
    s.tex.kind = spheroid::texture_kind::banded;
    s.start = {2026, 1, 10, 3, 0, 0};
    s.minutes = 20;
    s.phot.kind = spheroid::law::minnaert;
    s.phot.k[0] = s.phot.k[1] = s.phot.k[2] = 0.6;
    return s;
}

sequence_spec mars_sequence()
{
    sequence_spec s;
    s.planet = "mars";
    s.tex.kind = spheroid::texture_kind::mars;
    s.start = {2024, 8, 20, 3, 0, 0};  // phase 40 degrees
    s.minutes = 30;
    return s;
}

sequence_spec saturn_sequence()
{
    sequence_spec s;
    s.planet = "saturn";
    s.tex.kind = spheroid::texture_kind::saturn;
    s.start = {2021, 8, 1, 3, 0, 0};  // B0 -18: the rings open
    s.minutes = 6;
    s.rings = true;
    s.width = 300;
    s.height = 180;
    s.ra = 60;
    s.drift = 12;
    return s;
}

double psnr_of(const rgb_plane& truth, const rgb_plane& image, const std::vector<uint8_t>& region)
{
    return spheroid::psnr(truth.rgb, image.rgb, region);
}

// The round trips: the output against the truth at the instant over the
// disk within 70 degrees of its centre (lit, clear of Saturn's rings); one
// test a sequence, so that they run side by side.
class DerotateRoundTrip : public ::testing::TestWithParam<roundtrip_case>
{
};

TEST_P(DerotateRoundTrip, TheSequenceComesOutAsTheInstantShowsIt)
{
    const roundtrip_case& c = GetParam();
    const std::string dir = make_temp_dir();
    std::string problem;
    const std::vector<sequence_frame> frames = render_sequence(c.plan, dir, problem);
    ASSERT_EQ(problem, "");
    const derotated d = run_derotate(c.plan, frames, dir + "/out.png");
    ASSERT_EQ(d.image.width, frames[d.reference].scene.geo.width);
    EXPECT_EQ(d.instant.substr(0, 19), sequence_middle(c.plan).substr(0, 19));
    spheroid::scene truth;
    ASSERT_TRUE(truth_scene(c.plan, frames[d.reference], sequence_middle(c.plan), truth));
    const spheroid::frame truth_image = spheroid::render_frame(truth);
    const rgb_plane truth_plane =
        plane_of(truth_image.width, truth_image.height, spheroid::quantise16(truth_image));
    const std::vector<uint8_t> region = compared_region(truth, truth_image, 70);
    const rgb_plane ideal = ideal_derotation(frames, d.reference, truth, 2, 75);
    const rgb_plane alone =
        plane_of(truth_image.width, truth_image.height, frames[d.reference].samples);
    const double ours = psnr_of(truth_plane, d.image, region);
    const double best = psnr_of(truth_plane, ideal, region);
    const double single = psnr_of(truth_plane, alone, region);
    double dx = 0, dy = 0;
    registration_shift(d.image, truth_plane, region, 1, dx, dy);
    std::printf(
        "%-24s ours %6.2f dB, true geometry %6.2f dB, reference frame %6.2f dB, "
        "shift %+.3f %+.3f px\n",
        c.name, ours, best, single, dx, dy);
    EXPECT_GE(ours, best - 0.5);
    EXPECT_GE(ours, single + 8);
    EXPECT_LT(std::hypot(dx, dy), 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DerotateRoundTrip,
    ::testing::Values(roundtrip_case{"jupiter, 20 min", jupiter_sequence()},
                      roundtrip_case{"mars, phase 40, 30 min", mars_sequence()},
                      roundtrip_case{"saturn, rings, 6 min", saturn_sequence()}),
    [](const ::testing::TestParamInfo<roundtrip_case>& info) {
        const std::string name = info.param.name;
        return name.substr(0, name.find(','));
    });

// --rgb: three monochrome frames, red, green and blue two minutes apart
// (each the channel of the colour planet at its own time, on its own drifting
// disk), become one colour frame at the green frame's time whose channels sit
// where the planet's do. The planet darkens towards its limb: its law is
// carried from each frame to the instant (--photometry), or the darkening,
// which stays on the disk while the surface turns, would pull the red and
// blue channels towards where their frames' disks saw it.
TEST(Derotate, ChannelsTakenMinutesApartRegister)
{
    const std::string dir = make_temp_dir();
    sequence_spec plan = jupiter_sequence();
    plan.minutes = 4;
    plan.count = 3;
    plan.noise = 0.01;
    std::vector<sequence_frame> frames;
    for (int c = 0; c < 3; c++) {
        sequence_spec one = plan;
        one.grey = c;
        one.seed = plan.seed + c;
        std::string problem;
        std::vector<sequence_frame> all = render_sequence(one, make_temp_dir(), problem);
        ASSERT_EQ(problem, "");
        frames.push_back(std::move(all[c]));
    }
    const derotated d =
        run_derotate(plan, frames, dir + "/rgb.png", {"--rgb", "--photometry", "minnaert"});
    ASSERT_GT(d.image.width, 0);
    EXPECT_EQ(d.reference, 1u);
    spheroid::scene truth;
    ASSERT_TRUE(truth_scene(plan, frames[1], sequence_middle(plan), truth));
    const spheroid::frame truth_image = spheroid::render_frame(truth);
    const rgb_plane truth_plane =
        plane_of(truth_image.width, truth_image.height, spheroid::quantise16(truth_image));
    const std::vector<uint8_t> region = compared_region(truth, truth_image, 70);
    double shift[3][2];
    for (int c = 0; c < 3; c++) {
        registration_shift(d.image, truth_plane, region, c, shift[c][0], shift[c][1]);
        std::printf("channel %d: %+.3f %+.3f px\n", c, shift[c][0], shift[c][1]);
        EXPECT_LT(std::hypot(shift[c][0], shift[c][1]), 0.05) << c;
    }
    // Red and blue were taken 2 minutes from the instant: left as they were,
    // they would lie a pixel and more away (and drift with their disks).
    const rgb_plane red_alone =
        plane_of(frames[0].scene.geo.width, frames[0].scene.geo.height, frames[0].samples);
    double rx = 0, ry = 0;
    registration_shift(red_alone, truth_plane, region, 0, rx, ry);
    EXPECT_GT(std::hypot(rx, ry), 1.0);
}

// What derotation removes: thin meridian lines on frames over 20 minutes
// (the disk held still), simply averaged, spread by the spread of their
// places; the derotated frames keep the lines as thin as the instant shows
// them.
TEST(Derotate, AveragingSmearsTheTurningPlanetDerotationDoesNot)
{
    const std::string dir = make_temp_dir();
    sequence_spec plan = jupiter_sequence();
    plan.phot = {};
    plan.drift = 0;
    plan.noise = 0.004;
    plan.tex.kind = spheroid::texture_kind::lines;
    spheroid::view middle;
    ASSERT_TRUE(ephemeris_view("jupiter", "", sequence_middle(plan), middle));
    // A line on the instant's central meridian, and one 30 degrees from it.
    plan.tex.line_lons_deg = {middle.cm_deg, std::fmod(middle.cm_deg + 30, 360)};
    plan.tex.line_sigma_deg = 0.3;
    std::string problem;
    const std::vector<sequence_frame> frames = render_sequence(plan, dir, problem);
    ASSERT_EQ(problem, "");
    const derotated d = run_derotate(plan, frames, dir + "/out.png");
    ASSERT_GT(d.image.width, 0);
    spheroid::scene truth;
    ASSERT_TRUE(truth_scene(plan, frames[d.reference], sequence_middle(plan), truth));
    const spheroid::frame truth_image = spheroid::render_frame(truth);
    const rgb_plane truth_plane =
        plane_of(truth_image.width, truth_image.height, spheroid::quantise16(truth_image));
    rgb_plane mean = truth_plane;
    for (size_t k = 0; k < mean.rgb.size(); k++) {
        double sum = 0;
        for (const sequence_frame& f : frames) sum += f.samples[k] / 65535.0;
        mean.rgb[k] = sum / frames.size();
    }
    const spheroid::geometry g = spheroid::make_geometry(truth.geo);
    const double ux = std::cos(truth.geo.pa_deg * spheroid::deg);
    const double uy = -std::sin(truth.geo.pa_deg * spheroid::deg);
    for (const double lon : plan.tex.line_lons_deg) {
        // The profile across the line through the equator, along the
        // equator: green, bilinearly, every quarter pixel.
        const spheroid::point_on_frame at = spheroid::locate(g, lon, 0);
        auto value = [&](const rgb_plane& p, double t) {
            const double x = at.x + t * ux, y = at.y + t * uy;
            const int i = static_cast<int>(x), j = static_cast<int>(y);
            const double fx = x - i, fy = y - j;
            auto v = [&](int a, int b) {
                return p.rgb[(static_cast<size_t>(b) * p.width + a) * 3 + 1];
            };
            return (1 - fy) * ((1 - fx) * v(i, j) + fx * v(i + 1, j)) +
                   fy * ((1 - fx) * v(i, j + 1) + fx * v(i + 1, j + 1));
        };
        // Where the line lay on each frame, from where the instant shows it.
        std::vector<double> places;
        for (const sequence_frame& f : frames) {
            const spheroid::point_on_frame on =
                spheroid::locate(spheroid::make_geometry(f.scene.geo), lon, 0);
            places.push_back((on.x - at.x) * ux + (on.y - at.y) * uy);
        }
        // The average a turning planet must give: the truth's profile at
        // each of those places.
        double level = 0, depth = 0, spread = 0, mean_place = 0;
        for (const double d : places) mean_place += d / places.size();
        for (const double d : places) spread += (d - mean_place) * (d - mean_place) / places.size();
        double smeared_off = 0, predicted_off = 0, ours_off = 0;
        int n = 0;
        level = value(truth_plane, -16);
        for (double t = -12; t <= 12; t += 0.25, n++) {
            double predicted = 0;
            for (const double d : places) predicted += value(truth_plane, t - d) / places.size();
            const double truth_v = value(truth_plane, t);
            depth = std::max(depth, level - truth_v);
            smeared_off += std::pow(value(mean, t) - truth_v, 2);
            predicted_off += std::pow(value(mean, t) - predicted, 2);
            ours_off += std::pow(value(d.image, t) - truth_v, 2);
        }
        smeared_off = std::sqrt(smeared_off / n) / depth;
        predicted_off = std::sqrt(predicted_off / n) / depth;
        ours_off = std::sqrt(ours_off / n) / depth;
        std::printf(
            "line at %6.2f: its places spread %.2f px; the average against the truth %.3f, "
            "against the smear expected %.3f; derotated against the truth %.3f (of the line's "
            "depth, rms)\n",
            lon, std::sqrt(spread), smeared_off, predicted_off, ours_off);
        EXPECT_GT(std::sqrt(spread), 3.0);  // the turn over 20 minutes, pixels
        EXPECT_GT(smeared_off, 0.2);
        EXPECT_LT(predicted_off, 0.03);
        EXPECT_LT(ours_off, 0.03);
    }
}

// A frame's brightness law divided out at its own geometry and put back at
// the output's: frames over an hour turned to the last one's time, where a
// point the first frames saw near the disk centre lies towards the limb.
// Carried by the law the scene was drawn with, the limb comes out as dark as
// the instant shows it, given or fitted; left as they are, the samples keep
// the brightness of where each frame saw them.
TEST(Derotate, TheBrightnessLawIsCarriedToTheInstant)
{
    struct law_case {
        const char* name;
        spheroid::law law;
        double k_or_beta;
        std::vector<std::string> options;
    };
    const law_case cases[] = {
        {"classic law, --beta", spheroid::law::linear, 1.5, {"--beta", "1.5"}},
        {"Minnaert 0.8, given", spheroid::law::minnaert, 0.8, {"--photometry", "minnaert:0.8"}},
        {"Minnaert 0.8, fitted", spheroid::law::minnaert, 0.8, {"--photometry", "minnaert"}},
    };
    for (const law_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        sequence_spec plan = jupiter_sequence();
        plan.minutes = 60;
        plan.count = 5;
        plan.noise = 0.004;
        plan.phot = {};
        plan.phot.kind = c.law;
        plan.phot.beta = c.k_or_beta;
        for (double& k : plan.phot.k) k = c.k_or_beta;
        std::string problem;
        const std::vector<sequence_frame> frames = render_sequence(plan, dir, problem);
        ASSERT_EQ(problem, "");
        const std::string last = frames.back().time_utc;
        std::vector<std::string> carried = {"--to", last};
        carried.insert(carried.end(), c.options.begin(), c.options.end());
        const derotated plain = run_derotate(plan, frames, dir + "/plain.png", {"--to", last});
        const derotated ours = run_derotate(plan, frames, dir + "/carried.png", carried);
        ASSERT_GT(ours.image.width, 0);
        ASSERT_EQ(ours.reference, frames.size() - 1);
        spheroid::scene truth;
        ASSERT_TRUE(truth_scene(plan, frames.back(), last, truth));
        const spheroid::frame truth_image = spheroid::render_frame(truth);
        const rgb_plane truth_plane =
            plane_of(truth_image.width, truth_image.height, spheroid::quantise16(truth_image));
        // The part of the disk the earlier frames saw from nearer its centre:
        // within 70 degrees of the centre, beyond 40, on the side the planet
        // has turned away.
        std::vector<uint8_t> region = compared_region(truth, truth_image, 70);
        const std::vector<uint8_t> inner = compared_region(truth, truth_image, 40);
        const spheroid::geometry g = spheroid::make_geometry(truth.geo);
        for (size_t p = 0; p < region.size(); p++) {
            const int x = static_cast<int>(p % truth_image.width);
            const int y = static_cast<int>(p / truth_image.width);
            const spheroid::point_truth t = spheroid::truth_at(g, x, y);
            const double from_cm = std::remainder(t.s.lon_deg - truth.geo.cm_deg, 360.0);
            region[p] = region[p] && !inner[p] && from_cm < 0;
        }
        const double with_law = psnr_of(truth_plane, ours.image, region);
        const double without = psnr_of(truth_plane, plain.image, region);
        std::printf("%-22s carried %6.2f dB, as they are %6.2f dB\n", c.name, with_law, without);
        EXPECT_GT(with_law, without + 3);
        if (std::string(c.options[1]) == "minnaert") {
            const json_value& f = ours.record.find("frames")->items[0];
            const json_value* k = f.find("minnaert_k");
            ASSERT_NE(k, nullptr);
            for (const json_value& v : k->items) EXPECT_NEAR(v.number, c.k_or_beta, 0.05);
        }
    }
}

}  // namespace
