// velmora_map --photometry: rendered frames of the true spheroid with
// Minnaert limb darkening mapped with the law fitted (the default), given and
// left in; the k the record reports against the k drawn, the corrected map
// against an ideal correction with that k; the refusals and what proceeds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "json_read.h"
#include "map_metadata.h"
#include "read_map_image.h"
#include "render_spheroid.h"
#include "run_program.h"

namespace
{

constexpr double gpp = 0.5;

struct law_case {
    const char* name;
    double k[3];
    double phase, b0, cm, pa, blur, noise;
    int depth;
    bool law_matters;  // the law far from 1 on the disk (not k 0.5 at zero phase)
};

spheroid::scene scene_of(const law_case& c)
{
    spheroid::scene s;
    s.geo.width = 440;
    s.geo.height = 400;
    s.geo.x = 219.75;
    s.geo.y = 199.5;
    s.geo.ra = 160;
    s.geo.body = *spheroid::planet_radii("jupiter");
    s.geo.b0_deg = c.b0;
    s.geo.cm_deg = c.cm;
    s.geo.pa_deg = c.pa;
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = -c.b0;
    s.geo.sun_lon_deg = std::fmod(c.cm - c.phase + 360, 360.0);
    s.tex.kind = spheroid::texture_kind::banded;
    s.phot.kind = spheroid::law::minnaert;
    for (int i = 0; i < 3; i++) s.phot.k[i] = c.k[i];
    s.phot.albedo = 0.9;
    s.blur_sigma = c.blur;
    s.noise_sigma = c.noise;
    return s;
}

std::string num(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The geometry options of the scene: planet, CM, B0, pa and the Sun.
std::vector<std::string> geometry_args(const spheroid::scene& s)
{
    return {"--planet", "jupiter",
            "--cm",     num(s.geo.cm_deg),
            "--b0",     num(s.geo.b0_deg),
            "--pa",     num(s.geo.pa_deg),
            "--sun",    num(s.geo.sun_lon_deg) + "," + num(s.geo.ds_deg)};
}

// The disk as the renderer draws it, for --disk.
std::string disk_of(const spheroid::scene& s)
{
    return num(s.geo.x) + "," + num(s.geo.y) + "," + num(s.geo.ra) + "," +
           num(spheroid::apparent_polar_radius(s.geo));
}

struct mapped {
    run_result run;
    std::vector<double> rgb;  // 0...1
    std::vector<uint8_t> data;
    map_metadata record;
};

mapped map_frame(const std::string& frame, const spheroid::scene& s,
                 const std::vector<std::string>& extra, const std::string& map)
{
    std::vector<std::string> args = geometry_args(s);
    args.insert(args.end(), {"--gpp", num(gpp)});
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {frame, map});
    mapped m;
    m.run = run_program(VELMORA_MAP_BIN, args);
    if (m.run.status != 0) return m;
    map_raster raster;
    std::string error;
    EXPECT_TRUE(read_map_image(map.c_str(), raster, error)) << error;
    m.data.assign(raster.data.begin(), raster.data.end());
    m.rgb.resize(raster.data.size() * 3);
    for (size_t k = 0; k < m.rgb.size(); k++) m.rgb[k] = raster.sample(k) / 65535.0;
    EXPECT_TRUE(parse_map_metadata(read_file(map + ".json"), m.record, error)) << error;
    return m;
}

// The map divided by the scene's albedo: the texture, where it is right.
std::vector<double> as_reflectance(const mapped& m, double albedo)
{
    std::vector<double> out(m.rgb.size());
    for (size_t k = 0; k < out.size(); k++) out[k] = m.rgb[k] / albedo;
    return out;
}

// The k fitted per channel (on the disk velmora_map fits) comes within 0.02
// of the k drawn. On the true disk, the map corrected with the k the run
// reports is as good as a mapper that knows the true geometry and divides by
// the law with that k (within 0.5 dB against the surface), where the
// uncorrected map is far worse.
TEST(MapPhotometry, FittedLawTakenOutOfTheMap)
{
    const law_case cases[] = {
        {"k 0.5, full disk", {0.5, 0.5, 0.5}, 0, -3, 40, 0, 0.8, 0.002, 16, false},
        {"k 0.8, phase 20, 8 bits", {0.8, 0.8, 0.8}, 20, 2, 200, 12, 1.2, 0.004, 8, true},
        {"k 1.1, phase 45", {1.1, 1.1, 1.1}, 45, -3, 300, -8, 1, 0.003, 16, true},
        {"k per channel, seeing 2 px", {0.65, 0.8, 0.95}, 10, 0, 110, 20, 2, 0.004, 8, true},
    };
    const std::string dir = make_temp_dir();
    for (const law_case& c : cases) {
        SCOPED_TRACE(c.name);
        const spheroid::scene s = scene_of(c);
        const spheroid::frame f = spheroid::render_frame(s);
        spheroid::file_options o;
        o.depth = c.depth;
        const std::string frame = dir + "/frame.png";
        ASSERT_EQ(spheroid::write_frame(frame, f, o), "");
        const mapped own_disk = map_frame(frame, s, {}, dir + "/own_disk.png");
        ASSERT_EQ(own_disk.run.status, 0) << own_disk.run.err;
        ASSERT_TRUE(own_disk.record.photometry);
        const mapped fitted = map_frame(frame, s, {"--disk", disk_of(s)}, dir + "/fitted.png");
        ASSERT_EQ(fitted.run.status, 0) << fitted.run.err;
        const mapped raw =
            map_frame(frame, s, {"--disk", disk_of(s), "--photometry", "none"}, dir + "/raw.png");
        ASSERT_EQ(raw.run.status, 0) << raw.run.err;
        ASSERT_TRUE(fitted.record.photometry);
        const photometry_record& p = *fitted.record.photometry;
        EXPECT_EQ(p.law, law_kind::minnaert);
        EXPECT_TRUE(p.fitted);
        ASSERT_TRUE(raw.record.photometry);
        EXPECT_EQ(raw.record.photometry->law, law_kind::none);

        // The ideal: the frame read at the true positions, divided by the law
        // with the k the run reports.
        spheroid::scene reported = s;
        for (int ch = 0; ch < 3; ch++) reported.phot.k[ch] = p.k[ch];
        const spheroid::map_truth truth =
            spheroid::ideal_map(s, spheroid::equatorial_layout(gpp),
                                spheroid::latitude_kind::graphic, photometric_floor);
        std::vector<uint8_t> both(truth.shown.size(), 0);
        for (size_t k = 0; k < both.size(); k++)
            both[k] = truth.shown[k] && truth.mu0[k] >= photometric_floor && fitted.data[k];
        const double ideal =
            spheroid::psnr(truth.rgb, spheroid::sample_at_truth(f, reported, truth, true), both);
        const double ours = spheroid::psnr(truth.rgb, as_reflectance(fitted, s.phot.albedo), both);
        const double left = spheroid::psnr(truth.rgb, as_reflectance(raw, s.phot.albedo), both);
        const photometry_record& q = *own_disk.record.photometry;
        std::printf(
            "%-28s k %.3f %.3f %.3f (+- %.3f %.3f %.3f), on the fitted disk %.3f %.3f "
            "%.3f;  map %.2f dB, ideal %.2f dB, uncorrected %.2f dB\n",
            c.name, p.k[0], p.k[1], p.k[2], p.k_error[0], p.k_error[1], p.k_error[2], q.k[0],
            q.k[1], q.k[2], ours, ideal, left);
        for (int ch = 0; ch < 3; ch++) {
            EXPECT_NEAR(p.k[ch], c.k[ch], 0.02) << "channel " << ch;
            EXPECT_LE(std::fabs(p.k[ch] - c.k[ch]), p.k_error[ch]) << "channel " << ch;
            EXPECT_NEAR(q.k[ch], c.k[ch], 0.02) << "channel " << ch << ", the disk fitted";
        }
        EXPECT_GE(ours, ideal - 0.5);
        if (c.law_matters) {
            EXPECT_GE(ours, left + 5);
        }

        // Below the floor the map holds no data; the uncorrected map does.
        size_t low = 0, low_mapped = 0;
        for (size_t k = 0; k < truth.shown.size(); k++) {
            if (!truth.shown[k] || !(truth.mu0[k] < 0.15 || truth.mu[k] < 0.15)) continue;
            low++;
            low_mapped += fitted.data[k];
        }
        EXPECT_EQ(low_mapped, 0u) << low;
    }
}

// The law given: the record says so, and the map holds the frame divided by
// exactly that law.
TEST(MapPhotometry, GivenLawAndTheClassicOne)
{
    const law_case c = {"", {0.9, 0.9, 0.9}, 15, 0, 80, 0, 1, 0.002, 16, true};
    const spheroid::scene s = scene_of(c);
    const spheroid::frame f = spheroid::render_frame(s);
    const std::string dir = make_temp_dir();
    const std::string frame = dir + "/frame.png";
    ASSERT_EQ(spheroid::write_frame(frame, f, {}), "");
    const mapped given =
        map_frame(frame, s, {"--disk", disk_of(s), "--photometry", "minnaert:0.9,0.9,0.9"},
                  dir + "/given.png");
    ASSERT_EQ(given.run.status, 0) << given.run.err;
    EXPECT_NE(given.run.out.find("Minnaert k 0.900 0.900 0.900, given"), std::string::npos)
        << given.run.out;
    ASSERT_TRUE(given.record.photometry);
    EXPECT_FALSE(given.record.photometry->fitted);
    EXPECT_EQ(given.record.photometry->k[1], 0.9);
    const std::string text = read_file(dir + "/given.png.json");
    EXPECT_EQ(text.find("k_error"), std::string::npos) << text;

    const spheroid::map_truth truth = spheroid::ideal_map(
        s, spheroid::equatorial_layout(gpp), spheroid::latitude_kind::graphic, photometric_floor);
    std::vector<uint8_t> both(truth.shown.size(), 0);
    for (size_t k = 0; k < both.size(); k++)
        both[k] = truth.shown[k] && truth.mu0[k] >= photometric_floor && given.data[k];
    const double ideal =
        spheroid::psnr(truth.rgb, spheroid::sample_at_truth(f, s, truth, true), both);
    const double ours = spheroid::psnr(truth.rgb, as_reflectance(given, s.phot.albedo), both);
    EXPECT_GE(ours, ideal - 0.5) << ours << " dB against " << ideal;

    // --beta keeps the classic law and records it.
    const mapped classic = map_frame(frame, s, {"--beta", "0.6"}, dir + "/classic.png");
    ASSERT_EQ(classic.run.status, 0) << classic.run.err;
    ASSERT_TRUE(classic.record.photometry);
    EXPECT_EQ(classic.record.photometry->law, law_kind::linear);
    EXPECT_EQ(classic.record.photometry->beta, 0.6);
    EXPECT_EQ(classic.record.frame->beta, 0.6);
}

TEST(MapPhotometry, RefusesWhatItCannotFitAndNamesWhatProceeds)
{
    const std::string dir = make_temp_dir();
    // A disk too small for the fit.
    law_case c = {"", {0.8, 0.8, 0.8}, 5, 0, 0, 0, 0.5, 0.003, 16, true};
    spheroid::scene s = scene_of(c);
    s.geo.width = s.geo.height = 64;
    s.geo.x = s.geo.y = 31.5;
    s.geo.ra = 13;
    const std::string frame = dir + "/small.png";
    ASSERT_EQ(spheroid::write_frame(frame, spheroid::render_frame(s), {}), "");
    const std::string map = dir + "/small_map.png";
    const mapped refused = map_frame(frame, s, {"--disk", "31.5,31.5,13"}, map);
    EXPECT_EQ(refused.run.status, 1);
    EXPECT_EQ(refused.run.out, "");
    EXPECT_NE(refused.run.err.find("Photometry of " + frame + " can't be fitted: only "),
              std::string::npos)
        << refused.run.err;
    EXPECT_NE(refused.run.err.find("--photometry minnaert:K"), std::string::npos);
    EXPECT_NE(refused.run.err.find("--photometry none"), std::string::npos);
    EXPECT_FALSE(file_exists(map));
    EXPECT_FALSE(file_exists(map + ".json"));
    for (const char* law : {"minnaert:0.8", "none"}) {
        const mapped ok = map_frame(frame, s, {"--disk", "31.5,31.5,13", "--photometry", law}, map);
        EXPECT_EQ(ok.run.status, 0) << law << ": " << ok.run.err;
    }

    struct bad {
        std::vector<std::string> args;
        const char* err;
    };
    const bad cases[] = {
        {{"--beta", "0.5", "--photometry", "none"},
         "Options --beta and --photometry exclude each other: --beta keeps the classic law.\n"},
        {{"--photometry", "lambert"},
         "Photometry --photometry lambert is invalid (must be none, minnaert, minnaert:K or "
         "minnaert:KR,KG,KB with 0 < K <= 3).\n"},
        {{"--photometry", "minnaert:0"},
         "Photometry --photometry minnaert:0 is invalid (must be none, minnaert, minnaert:K or "
         "minnaert:KR,KG,KB with 0 < K <= 3).\n"},
    };
    for (const bad& b : cases) {
        std::vector<std::string> args = b.args;
        args.insert(args.end(), {frame, map});
        const run_result r = run_program(VELMORA_MAP_BIN, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, b.err);
    }
    // Without the Sun: no law by default, Minnaert's only when it is asked for.
    const std::vector<std::string> no_sun = {
        "--planet", "jupiter", "--cm", "0", "--b0", "0", "--pa", "0", "--disk", "31.5,31.5,13"};
    std::vector<std::string> args = no_sun;
    args.insert(args.end(), {frame, map});
    const run_result plain = run_program(VELMORA_MAP_BIN, args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(read_file(map + ".json").find(R"("photometry": {"law": "none"})"), std::string::npos);
    args = no_sun;
    args.insert(args.end(), {"--photometry", "minnaert:0.8", frame, map});
    const run_result asked = run_program(VELMORA_MAP_BIN, args);
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(asked.err,
              "Photometry minnaert:0.8 needs the Sun's direction: give --planet with the frame's "
              "time, or --sun LON,LAT (--photometry none maps without a law).\n");
}

}  // namespace
