// velmora_mosaic end to end: six frames of the rendered planet around the
// globe, mapped by velmora, combined; the mosaic held against the planet's
// own colours, its coverage, and the brightness steps where the source map
// changes. Then frames of unequal brightness with --balance, the order of
// the inputs, a map combined with itself, and the inputs it must refuse.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "expect_run.h"
#include "fixtures.h"
#include "json_read.h"
#include "map_emission.h"
#include "map_metadata.h"
#include "png_write.h"
#include "read_map_image.h"
#include "render.h"
#include "roundtrip.h"
#include "run_program.h"
#include "weights.h"

namespace
{

constexpr double gpp = 0.5;  // 720 x 360 maps
constexpr double b0 = 3;
const std::vector<double> cms = {0, 60, 120, 180, 240, 300};

// A gain per frame, 0.8 to 1.2, whose product is 1: the balanced mosaic then
// has the planet's own brightness.
const std::vector<double> unequal_gains = {0.8, 1.2, 0.9, 1.1, 1.0, 1 / (0.8 * 1.2 * 0.9 * 1.1)};

struct night {
    std::string dir;
    std::vector<std::string> maps;  // MAP:CM:B0 arguments
};

// Renders the six frames (brightness times the gains), maps each with velmora.
night map_night(const std::vector<double>& gains)
{
    night n;
    n.dir = make_temp_dir();
    for (size_t k = 0; k < cms.size(); k++) {
        render::disk_scene scene;
        scene.cm_deg = cms[k];
        scene.b0_deg = b0;
        std::vector<unsigned char> rgb = render::render_disk(scene);
        for (unsigned char& v : rgb)
            v = static_cast<unsigned char>(std::min(255.0, std::floor(v * gains[k] + 0.5)));
        const std::string frame = n.dir + "/frame" + std::to_string(k) + ".ppm";
        const std::string map = n.dir + "/map" + std::to_string(k) + ".ppm";
        EXPECT_TRUE(render::write_ppm_file(frame, scene.width, scene.height, rgb));
        const render::limb_points l = render::disk_limb_points(scene);
        const run_result r =
            run_program(VELMORA_BIN, {frame, map, decimal(cms[k]), decimal(b0), decimal(l.east.x),
                                      decimal(l.east.y), decimal(l.west.x), decimal(l.west.y), "30",
                                      "80", decimal(gpp), decimal(scene.beta)});
        EXPECT_EQ(r.status, 0) << r.err;
        n.maps.push_back(map + ":" + decimal(cms[k]) + ":" + decimal(b0));
    }
    return n;
}

struct loaded {
    map_raster pixels;
    std::vector<uint8_t> data;  // a copy of the mask, for comparing
};

loaded load(const std::string& path)
{
    loaded m;
    std::string error;
    EXPECT_TRUE(read_map_image(path.c_str(), m.pixels, error)) << error;
    m.data.assign(m.pixels.data.begin(), m.pixels.data.end());
    return m;
}

double lat_of(int i, int h)
{
    return (h / 2 - i) * gpp;
}

// The planet's colour at a map pixel, 0...255.
void truth(int i, int j, const map_raster& f, double out[3])
{
    render::texture_rgb(lat_of(i, f.height), std::fmod((f.width - j) * gpp, 360.0), out);
}

double level(const map_raster& f, size_t k, int c)
{
    return f.sample(3 * k + c) / 257.0;
}

// PSNR against the planet over the pixels where `area` is set.
double psnr(const loaded& m, const std::vector<uint8_t>& area, double scale = 1)
{
    double sum = 0;
    long long n = 0;
    for (int i = 0; i < m.pixels.height; i++) {
        for (int j = 0; j < m.pixels.width; j++) {
            const size_t k = static_cast<size_t>(i) * m.pixels.width + j;
            if (!area[k]) continue;
            double t[3];
            truth(i, j, m.pixels, t);
            for (int c = 0; c < 3; c++) {
                const double e = level(m.pixels, k, c) - scale * t[c];
                sum += e * e;
                n++;
            }
        }
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / n));
}

// Where a map counts: it has data and is seen within 75 degrees of the disk centre.
std::vector<uint8_t> own_area(const loaded& m, double cm)
{
    map_grid g{m.pixels.width, m.pixels.height, map_layout::equatorial, gpp};
    std::vector<double> mu;
    map_emission_cosines(g, cm, b0, mu);
    std::vector<uint8_t> area(mu.size());
    const double min_mu = std::cos(75 * 3.141592654 / 180);
    for (size_t k = 0; k < mu.size(); k++) area[k] = m.data[k] && mu[k] >= min_mu;
    return area;
}

// Mean brightness step (0...255, channels averaged) between neighbours in a
// row whose source maps differ, in the mosaic and in the planet.
struct seam_steps {
    double mosaic = 0, planet = 0;
    long long pairs = 0;
};

seam_steps seams(const loaded& mosaic, const loaded& sources)
{
    seam_steps s;
    const map_raster& f = mosaic.pixels;
    for (int i = 0; i < f.height; i++) {
        for (int j = 0; j + 1 < f.width; j++) {
            const size_t a = static_cast<size_t>(i) * f.width + j, b = a + 1;
            const int sa = sources.pixels.sample(3 * a), sb = sources.pixels.sample(3 * b);
            if (sa == 0 || sb == 0 || sa == sb) continue;
            double ta[3], tb[3];
            truth(i, j, f, ta);
            truth(i, j + 1, f, tb);
            for (int c = 0; c < 3; c++) {
                s.mosaic += std::fabs(level(f, a, c) - level(f, b, c)) / 3;
                s.planet += std::fabs(ta[c] - tb[c]) / 3;
            }
            s.pairs++;
        }
    }
    s.mosaic /= s.pairs;
    s.planet /= s.pairs;
    return s;
}

// The same where the coverage of some map ends (its emission limit), inside
// the mosaic: where a map's weight would step from a little to nothing.
seam_steps coverage_edges(const loaded& mosaic, const std::vector<std::vector<uint8_t>>& areas)
{
    seam_steps s;
    const map_raster& f = mosaic.pixels;
    for (int i = 0; i < f.height; i++) {
        for (int j = 0; j + 1 < f.width; j++) {
            const size_t a = static_cast<size_t>(i) * f.width + j, b = a + 1;
            if (!mosaic.data[a] || !mosaic.data[b]) continue;
            bool edge = false;
            for (const std::vector<uint8_t>& area : areas) edge = edge || area[a] != area[b];
            if (!edge) continue;
            double ta[3], tb[3];
            truth(i, j, f, ta);
            truth(i, j + 1, f, tb);
            for (int c = 0; c < 3; c++) {
                s.mosaic += std::fabs(level(f, a, c) - level(f, b, c)) / 3;
                s.planet += std::fabs(ta[c] - tb[c]) / 3;
            }
            s.pairs++;
        }
    }
    s.mosaic /= s.pairs;
    s.planet /= s.pairs;
    return s;
}

struct mosaic_run {
    run_result run;
    loaded mosaic, sources;
};

mosaic_run combine(const night& n, const std::vector<std::string>& options, const std::string& name)
{
    std::vector<std::string> args = options;
    const std::string out = n.dir + "/" + name + ".png";
    const std::string src = n.dir + "/" + name + "_sources.png";
    args.insert(args.end(), {"--sources", src, out});
    args.insert(args.end(), n.maps.begin(), n.maps.end());
    mosaic_run m;
    m.run = run_program(VELMORA_MOSAIC_BIN, args);
    EXPECT_EQ(m.run.status, 0) << m.run.err;
    if (m.run.status == 0) {
        m.mosaic = load(out);
        m.sources = load(src);
    }
    return m;
}

// The mosaic is as good as each single map over that map's own area.
void expect_quality_kept(const night& n, const loaded& mosaic, double tolerance_db)
{
    for (size_t k = 0; k < cms.size(); k++) {
        const loaded single = load(n.maps[k].substr(0, n.maps[k].find(':')));
        const std::vector<uint8_t> area = own_area(single, cms[k]);
        const double alone = psnr(single, area);
        const double combined = psnr(mosaic, area);
        std::printf("map %zu: %.2f dB alone, %.2f dB in the mosaic\n", k + 1, alone, combined);
        EXPECT_GE(combined, alone - tolerance_db) << "map " << k + 1;
    }
}

std::vector<uint8_t> coverage_of(const loaded& m)
{
    return m.data;
}

TEST(MosaicRoundTrip, SixFramesAroundTheGlobe)
{
    const night n = map_night(std::vector<double>(cms.size(), 1.0));
    const mosaic_run m = combine(n, {}, "mosaic");
    ASSERT_EQ(m.run.status, 0);
    expect_quality_kept(n, m.mosaic, 0.5);

    // Data wherever some map sees the planet within the emission limit, and
    // only there; all around the globe between the latitudes the frames see.
    const map_raster& f = m.mosaic.pixels;
    std::vector<uint8_t> seen(f.data.size(), 0);
    for (size_t k = 0; k < cms.size(); k++) {
        const loaded single = load(n.maps[k].substr(0, n.maps[k].find(':')));
        const std::vector<uint8_t> area = own_area(single, cms[k]);
        for (size_t p = 0; p < seen.size(); p++) seen[p] |= area[p];
    }
    EXPECT_EQ(m.mosaic.data, seen);
    int full_rows = 0;
    double south = 90, north = -90;
    for (int i = 0; i < f.height; i++) {
        const auto row = m.mosaic.data.begin() + static_cast<long>(i) * f.width;
        if (std::count(row, row + f.width, 1) != f.width) continue;
        full_rows++;
        south = std::min(south, lat_of(i, f.height));
        north = std::max(north, lat_of(i, f.height));
    }
    std::printf("all longitudes covered from %.1f to %.1f degrees latitude\n", south, north);
    EXPECT_EQ(full_rows, static_cast<int>((north - south) / gpp) + 1);  // one band, no gaps
    EXPECT_LE(south, -70);
    EXPECT_GE(north, 65);
    std::printf("mosaic: %.2f dB over its coverage\n", psnr(m.mosaic, coverage_of(m.mosaic)));

    // The same run with --json and a PGM source plane: one JSON object, the
    // same coverage as the sidecar, the same source indices.
    std::vector<std::string> args = {"--json", "--sources", n.dir + "/sources.pgm",
                                     n.dir + "/again.png"};
    args.insert(args.end(), n.maps.begin(), n.maps.end());
    const run_result again = run_program(VELMORA_MOSAIC_BIN, args);
    ASSERT_EQ(again.status, 0) << again.err;
    json_value line, sidecar;
    std::string error;
    ASSERT_TRUE(parse_json(again.out, line, error)) << error << ": " << again.out;
    ASSERT_TRUE(parse_json(read_file(n.dir + "/mosaic.png.json"), sidecar, error)) << error;
    ASSERT_NE(line.find("status"), nullptr);
    EXPECT_EQ(line.find("status")->text, "ok");
    ASSERT_NE(line.find("coverage"), nullptr);
    EXPECT_EQ(line.find("coverage")->number, sidecar.find("coverage")->number);
    EXPECT_EQ(line.find("inputs")->items.size(), cms.size());
    const loaded pgm = load(n.dir + "/sources.pgm");
    EXPECT_EQ(pgm.pixels.rgb8, m.sources.pixels.rgb8);

    const seam_steps s = seams(m.mosaic, m.sources);
    std::printf("seams: %lld pairs, step %.3f in the mosaic, %.3f in the planet\n", s.pairs,
                s.mosaic, s.planet);
    EXPECT_GT(s.pairs, 1000);
    EXPECT_LE(s.mosaic, s.planet + 0.5);
}

// Frames of unequal brightness, not balanced: where one map's coverage ends
// the mosaic would step by that map's share of the difference; feathered over
// six pixels the step is a fraction of that.
TEST(MosaicRoundTrip, FeatheringSoftensCoverageEdges)
{
    const night uneven = map_night(unequal_gains);
    std::vector<std::vector<uint8_t>> areas;
    for (size_t k = 0; k < cms.size(); k++)
        areas.push_back(own_area(load(uneven.maps[k].substr(0, uneven.maps[k].find(':'))), cms[k]));
    const mosaic_run soft = combine(uneven, {}, "soft");
    const mosaic_run hard = combine(uneven, {"--feather", "1"}, "hard");
    ASSERT_EQ(soft.run.status, 0);
    ASSERT_EQ(hard.run.status, 0);
    const seam_steps s = coverage_edges(soft.mosaic, areas);
    const seam_steps h = coverage_edges(hard.mosaic, areas);
    std::printf("coverage edges (%lld pairs): step %.3f feathered, %.3f not, %.3f in the planet\n",
                s.pairs, s.mosaic, h.mosaic, s.planet);
    EXPECT_LT(s.mosaic, 0.5 * h.mosaic);
    EXPECT_LE(s.mosaic, s.planet + 1.0);
}

TEST(MosaicRoundTrip, UnequalFramesBalanced)
{
    const night plain = map_night(std::vector<double>(cms.size(), 1.0));
    const night uneven = map_night(unequal_gains);
    const mosaic_run reference = combine(plain, {}, "plain");
    const mosaic_run balanced = combine(uneven, {"--balance"}, "balanced");
    const mosaic_run raw = combine(uneven, {"--mode", "best"}, "raw");
    ASSERT_EQ(balanced.run.status, 0);
    ASSERT_EQ(raw.run.status, 0);

    const double plain_db = psnr(reference.mosaic, coverage_of(reference.mosaic));
    const double balanced_db = psnr(balanced.mosaic, coverage_of(balanced.mosaic));
    std::printf("no gains %.2f dB, gains 0.8...1.2 balanced %.2f dB\n", plain_db, balanced_db);
    EXPECT_GE(balanced_db, plain_db - 1.0);
    std::printf("%s", balanced.run.out.c_str());

    // The gains undo the frames' factors (whose product is 1).
    json_value sidecar;
    std::string error;
    ASSERT_TRUE(parse_json(read_file(uneven.dir + "/balanced.png.json"), sidecar, error)) << error;
    const json_value* inputs = sidecar.find("inputs");
    ASSERT_NE(inputs, nullptr);
    ASSERT_EQ(inputs->items.size(), cms.size());
    for (size_t k = 0; k < cms.size(); k++) {
        const json_value* gains = inputs->items[k].find("gains");
        ASSERT_NE(gains, nullptr);
        ASSERT_EQ(gains->items.size(), 3u);
        for (const json_value& g : gains->items)
            EXPECT_NEAR(g.number * unequal_gains[k], 1.0, 0.005) << "map " << k + 1;
    }

    const seam_steps s = seams(balanced.mosaic, balanced.sources);
    const seam_steps r = seams(raw.mosaic, raw.sources);
    std::printf("seams balanced %.3f, unbalanced best pixel %.3f, planet %.3f\n", s.mosaic,
                r.mosaic, s.planet);
    EXPECT_LE(s.mosaic, s.planet + 0.5);
    // The measure sees a seam where there is one.
    EXPECT_GE(r.mosaic, r.planet + 2.0);
}

}  // namespace

namespace
{

TEST(MosaicOrder, SameBytesForAnyOrderAndThreadCount)
{
    const night n = map_night(unequal_gains);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--balance"}}) {
        std::vector<std::string> outputs;
        for (int variant = 0; variant < 3; variant++) {
            std::vector<std::string> maps = n.maps;
            std::vector<std::string> args = options;
            if (variant == 1) std::reverse(maps.begin(), maps.end());
            if (variant == 2) {
                std::rotate(maps.begin(), maps.begin() + 2, maps.end());
                std::swap(maps[0], maps[3]);
                args.insert(args.end(), {"--threads", "1"});
            }
            const std::string out = n.dir + "/order" + std::to_string(variant) + ".png";
            args.push_back(out);
            args.insert(args.end(), maps.begin(), maps.end());
            const run_result r = run_program(VELMORA_MOSAIC_BIN, args);
            ASSERT_EQ(r.status, 0) << r.err;
            outputs.push_back(read_file(out));
        }
        EXPECT_EQ(outputs[0], outputs[1]) << "reversed";
        EXPECT_EQ(outputs[0], outputs[2]) << "shuffled, one thread";
    }
}

TEST(MosaicSelf, AMapWithItselfIsItself)
{
    const night n = map_night(std::vector<double>(cms.size(), 1.0));
    const std::string one = n.maps[1];
    const std::string path = one.substr(0, one.find(':'));
    const loaded single = load(path);
    const std::vector<uint8_t> area = own_area(single, cms[1]);
    for (const std::vector<std::string>& maps :
         {std::vector<std::string>{one}, std::vector<std::string>{one, one, one}}) {
        for (const char* mode : {"mean", "best"}) {
            const std::string out = n.dir + "/self.ppm";
            std::vector<std::string> args = {"--mode", mode, "--balance", out};
            args.insert(args.end(), maps.begin(), maps.end());
            const run_result r = run_program(VELMORA_MOSAIC_BIN, args);
            ASSERT_EQ(r.status, 0) << r.err;
            const loaded self = load(out);
            long long differ = 0, outside = 0;
            for (size_t p = 0; p < area.size(); p++) {
                if (!area[p]) {
                    outside += self.data[p];
                    continue;
                }
                for (int c = 0; c < 3; c++)
                    differ += self.pixels.sample(3 * p + c) != single.pixels.sample(3 * p + c);
            }
            EXPECT_EQ(differ, 0) << maps.size() << " maps, " << mode;
            EXPECT_EQ(outside, 0) << maps.size() << " maps, " << mode;
        }
    }
}

}  // namespace

namespace
{

// The PPM map as a PNG with alpha at `depth` bits, as velmora_map writes it.
std::string png_copy(const std::string& ppm, const std::string& png, int depth)
{
    const loaded m = load(ppm);
    std::vector<uint16_t> samples(4 * m.data.size());
    const int scale = depth == 16 ? 257 : 1;
    for (size_t k = 0; k < m.data.size(); k++) {
        for (int c = 0; c < 3; c++)
            samples[4 * k + c] = static_cast<uint16_t>(m.pixels.sample(3 * k + c) / 257 * scale);
        samples[4 * k + 3] = static_cast<uint16_t>(m.data[k] ? 255 * scale : 0);
    }
    std::FILE* f = std::fopen(png.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return png;
    EXPECT_TRUE(write_png(f, m.pixels.width, m.pixels.height, depth, 4, samples.data(), 4));
    std::fclose(f);
    return png;
}

// Refused: exit 1, one line naming the culprit, no output files at all.
TEST(MosaicInput, RefusedWithOneLineAndNoFiles)
{
    const std::string dir = make_temp_dir();
    const night n = map_night({1, 1, 1, 1, 1, 1});
    const std::string a = n.maps[0].substr(0, n.maps[0].find(':'));
    const std::string b = n.maps[1].substr(0, n.maps[1].find(':'));
    // A map of another size, polar and planet-tagged maps with sidecars, a broken sidecar.
    const std::string small = dir + "/small.ppm";
    write_file(small, ppm_bytes(4, 2, std::vector<unsigned char>(24, 100)));
    const std::string polar = dir + "/polar.ppm", saturn = dir + "/saturn.ppm";
    const std::string jupiter = dir + "/jupiter.ppm", broken = dir + "/broken.ppm";
    const std::string coarse = dir + "/coarse.ppm", system3 = dir + "/system3.ppm";
    const std::string centric = dir + "/centric.ppm";
    for (const std::string* p : {&polar, &saturn, &jupiter, &broken, &coarse, &system3, &centric})
        write_file(*p, read_file(a));
    // Square polar maps, 4 pixels on a side: 45 degrees a pixel to the equator,
    // or 22.5 to latitude 45.
    const std::string north = dir + "/north.ppm", south = dir + "/south.ppm";
    const std::string finer = dir + "/finer.ppm";
    for (const std::string* p : {&north, &south, &finer})
        write_file(*p, ppm_bytes(4, 4, std::vector<unsigned char>(48, 100)));
    write_file(north + ".json", "{\"projection\":\"north\",\"gpp\":45,\"cm\":10,\"b0\":3}");
    write_file(south + ".json", "{\"projection\":\"south\",\"gpp\":45,\"cm\":10,\"b0\":3}");
    write_file(finer + ".json",
               "{\"projection\":\"north\",\"gpp\":22.5,\"min_lat\":45,\"cm\":10,\"b0\":3}");
    const std::string sidecar_tail = ",\"gpp\":0.5,\"cm\":10,\"b0\":3}";
    write_file(polar + ".json", "{\"projection\":\"north\"" + sidecar_tail);
    write_file(saturn + ".json", "{\"planet\":\"saturn\"" + sidecar_tail);
    write_file(broken + ".json", "{\"cm\":10,\"b0\":3,\"gpp\":0.5,}");
    write_file(coarse + ".json", "{\"cm\":10,\"b0\":3,\"gpp\":1}");
    write_file(system3 + ".json", "{\"system\":\"III\"" + sidecar_tail);
    write_file(jupiter + ".json", "{\"planet\":\"jupiter\",\"system\":\"II\"" + sidecar_tail);
    write_file(centric + ".json", "{\"latitude\":\"centric\"" + sidecar_tail);
    const std::string out = dir + "/out.png";
    const std::string text = dir + "/text.png", cut = dir + "/cut.png";
    write_file(text, "not a map\n");
    write_file(
        cut,
        read_file(png_copy(a, dir + "/copy.png", 8)).substr(0, 100));  // header whole, pixels not

    struct refusal {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<refusal> cases = {
        {{out}, "No input maps.\n"},
        {{dir + "/out.tif", n.maps[0]}, "OUTFILE " + dir + "/out.tif must end in .png or .ppm.\n"},
        {{"--mode", "median", out, n.maps[0]}, "Option --mode must be mean or best.\n"},
        {{"--power", "x", out, n.maps[0]},
         "Option --power x is invalid (must be in range 0...16).\n"},
        {{"--max-emission", "95", out, n.maps[0]},
         "Option --max-emission 95 is invalid (must be in range 1...90).\n"},
        {{"--threads", "2.5", out, n.maps[0]}, "Option --threads 2.5 must be a whole number.\n"},
        {{"--feather", "0", out, n.maps[0]},
         "Option --feather 0 is invalid (must be in range 1...64).\n"},
        {{"--sources", dir + "/s.tif", out, n.maps[0]},
         "Option --sources needs a .png or .pgm file name.\n"},
        {{"--blend", out, n.maps[0]}, "Unknown option --blend.\n"},
        {{out, dir + "/none.ppm:0:0"}, "Cannot open input image file " + dir + "/none.ppm.\n"},
        {{out, text + ":0:0"},
         "Input image file " + text +
             " is not an image Velmora reads (PPM, PGM, PNG, TIFF, FITS or "
             "JPEG).\n"},
        {{out, n.maps[0], cut + ":0:0"}, "Input image file " + cut + " is damaged: truncated.\n"},
        {{out, a + ":400:3"}, "Map argument " + a + ":400:3: CM must be in range 0...360.\n"},
        {{out, a + ":10:-91"}, "Map argument " + a + ":10:-91: B0 must be in range -90...+90.\n"},
        {{out, a + ":ten:3"}, "Map argument " + a + ":ten:3: CM and B0 must be two numbers.\n"},
        {{out, a + ":10"}, "Map argument " + a + ":10: CM and B0 must follow as MAP:CM:B0.\n"},
        {{out, n.maps[0], b},
         "Map " + b + " has no sidecar " + b + ".json: give its CM and B0 as " + b + ":CM:B0.\n"},
        {{out, n.maps[0], small + ":0:0"},
         "Map " + small + " is 4 x 2, not 720 x 360 like " + a + ".\n"},
        {{out, n.maps[0], polar},
         "Sidecar " + polar +
             ".json: gpp 0.5 makes at most a polar map of 360 x 360, not 720 x 360.\n"},
        {{out, north, south}, "Map " + south + " is south, not north like " + north + ".\n"},
        {{out, north, finer}, "Map " + finer + " has another scale (gpp) than " + north + ".\n"},
        {{out, jupiter, n.maps[0], saturn},
         "Map " + saturn + " shows saturn, not jupiter like " + jupiter + ".\n"},
        {{out, jupiter, coarse},
         "Sidecar " + coarse + ".json: gpp 1 makes a map of 360 x 180, not 720 x 360.\n"},
        {{out, jupiter, system3},
         "Map " + system3 + " is in longitude system III, not II like " + jupiter + ".\n"},
        {{out, n.maps[0], centric},
         "Map " + centric + " is in centric latitude, not classic like " + a + ".\n"},
        {{out, broken},
         "Sidecar " + broken + ".json is not valid JSON: expected a key at byte 26.\n"},
        {{a, n.maps[0], n.maps[1]}, "Output " + a + " is the input " + a + ".\n"},
        {{"--sources", out, out, n.maps[0]}, "Option --sources " + out + " is OUTFILE.\n"},
    };
    for (const refusal& c : cases) {
        const std::string before = read_file(a);
        const run_result r = run_program(VELMORA_MOSAIC_BIN, c.args);
        expect_rejected(r, c.err, out);
        EXPECT_FALSE(file_exists(out + ".json")) << c.err;
        EXPECT_EQ(read_file(a), before) << c.err;
    }
    // A mosaic that cannot be written takes back the source plane written before it.
    const std::string full = dir + "/full.png", sources = dir + "/sources.png";
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    const run_result r = run_program(VELMORA_MOSAIC_BIN, {"--sources", sources, full, n.maps[0]});
    expect_rejected(r, "Cannot write file " + full + ".\n", sources);
    EXPECT_FALSE(file_exists(full + ".json"));

    // No arguments: the usage text on the error stream; --help: on the output stream.
    const run_result bare = run_program(VELMORA_MOSAIC_BIN, {});
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("Usage: velmora_mosaic"), std::string::npos);
    const run_result help = run_program(VELMORA_MOSAIC_BIN, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: velmora_mosaic"), std::string::npos);
}

}  // namespace

namespace
{

// Writes a map as velmora_map does: PNG with alpha at `depth` bits, sidecar beside it.
std::string png_map_with_sidecar(const std::string& ppm, double cm, int depth)
{
    const std::string png = png_copy(ppm, ppm + "." + std::to_string(depth) + ".png", depth);
    write_file(png + ".json",
               "{\"planet\":\"jupiter\",\"time_utc\":null,\"system\":\"II\",\"cm\":" + decimal(cm) +
                   ",\"b0\":" + decimal(b0) +
                   ",\"gpp\":0.5,\"projection\":\"equatorial\",\"min_lat\":null,"
                   "\"disk\":{\"x\":319.5,\"y\":239.5,\"fitted\":false}}\n");
    return png;
}

// Maps with sidecars and alpha, 8 and 16 bits, give the mosaic of the same
// maps as PPM with CM and B0 on the command line (to the last rounding of the
// running mean, whose order follows the files' contents).
TEST(MosaicInput, SidecarMapsWithAlphaAtEitherDepth)
{
    const night n = map_night(std::vector<double>(cms.size(), 1.0));
    std::vector<std::string> args = {n.dir + "/classic.png"};
    args.insert(args.end(), n.maps.begin(), n.maps.end());
    ASSERT_EQ(run_program(VELMORA_MOSAIC_BIN, args).status, 0);
    const loaded classic = load(n.dir + "/classic.png");
    for (const int depth : {8, 16}) {
        std::vector<std::string> png_args = {n.dir + "/sidecars.png"};
        for (size_t k = 0; k < cms.size(); k++)
            png_args.push_back(
                png_map_with_sidecar(n.maps[k].substr(0, n.maps[k].find(':')), cms[k], depth));
        const run_result r = run_program(VELMORA_MOSAIC_BIN, png_args);
        ASSERT_EQ(r.status, 0) << r.err;
        const loaded m = load(n.dir + "/sidecars.png");
        EXPECT_EQ(m.pixels.depth, depth);
        EXPECT_EQ(m.data, classic.data);
        long long off = 0;
        for (size_t k = 0; k < 3 * m.data.size(); k++)
            off += std::abs(m.pixels.sample(k) / 257.0 - classic.pixels.sample(k) / 257.0) > 1;
        EXPECT_EQ(off, 0) << depth;
        map_metadata record;
        std::string why;
        ASSERT_TRUE(parse_map_metadata(read_file(n.dir + "/sidecars.png.json"), record, why))
            << why;
        EXPECT_EQ(record.planet, "jupiter");
        EXPECT_EQ(record.system, "II");
        EXPECT_EQ(record.layout, map_layout::equatorial);
        EXPECT_EQ(record.width, m.pixels.width);
        EXPECT_EQ(record.depth, depth);
        EXPECT_FALSE(record.frame);
    }
}

}  // namespace

#ifdef VELMORA_MAP_BIN
namespace
{

// PSNR against the planet over `area`, the pixels placed by `where`.
double psnr_at(const loaded& m, const std::vector<uint8_t>& area, const map_point_truth& where)
{
    double sum = 0;
    long long n = 0;
    for (int i = 0; i < m.pixels.height; i++) {
        for (int j = 0; j < m.pixels.width; j++) {
            const size_t k = static_cast<size_t>(i) * m.pixels.width + j;
            render::surface_point s;
            if (!area[k] || !where(i, j, s)) continue;
            double t[3];
            render::texture_rgb(s.lat_deg, s.west_lon_deg, t);
            for (int c = 0; c < 3; c++) {
                const double e = level(m.pixels, k, c) - t[c];
                sum += e * e;
                n++;
            }
        }
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / n));
}

// Northern polar maps made by velmora_map from six frames around the globe:
// the mosaic reads their geometry from the sidecars, covers what they cover
// within the emission limit, and is as good as each map over its own area.
TEST(MosaicRoundTrip, PolarMapsFromVelmoraMap)
{
    const std::string dir = make_temp_dir();
    const double tilt = -20;  // the north pole towards us
    std::vector<std::string> args = {dir + "/north.png"};
    for (const double cm : cms) {
        render::disk_scene scene;
        scene.cm_deg = cm;
        scene.b0_deg = tilt;
        const std::string frame = dir + "/frame" + decimal(cm) + ".ppm";
        const std::string map = dir + "/north" + decimal(cm) + ".png";
        ASSERT_TRUE(write_scene(frame, scene));
        const run_result r = run_program(
            VELMORA_MAP_BIN, {"--cm", decimal(cm), "--b0", decimal(tilt), "--gpp", "0.5", "--beta",
                              decimal(scene.beta), "--projection", "north", frame, map});
        ASSERT_EQ(r.status, 0) << r.err;
        args.push_back(map);
    }
    const run_result r = run_program(VELMORA_MOSAIC_BIN, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const loaded mosaic = load(dir + "/north.png");
    const int side = mosaic.pixels.width;
    const map_grid grid{side, side, map_layout::north, 0.5};
    // Away from the pole itself, where the azimuth of a pixel is ill-defined.
    const map_point_truth polar = polar_map_truth(side, 0.5, true);
    const map_point_truth where = [&](int i, int j, render::surface_point& s) {
        const int di = i - side / 2, dj = j - side / 2;
        return di * di + dj * dj > 2 && polar(i, j, s);
    };
    std::vector<uint8_t> seen(mosaic.data.size(), 0);
    for (size_t k = 0; k < cms.size(); k++) {
        const loaded single = load(args[k + 1]);
        std::vector<double> mu;
        map_emission_cosines(grid, cms[k], tilt, mu);
        std::vector<uint8_t> area(mu.size());
        for (size_t p = 0; p < mu.size(); p++)
            area[p] = single.data[p] && mu[p] >= std::cos(75 * 3.141592654 / 180);
        for (size_t p = 0; p < seen.size(); p++) seen[p] |= area[p];
        const double alone = psnr_at(single, area, where);
        const double combined = psnr_at(mosaic, area, where);
        std::printf("polar map %zu: %.2f dB alone, %.2f dB in the mosaic\n", k + 1, alone,
                    combined);
        EXPECT_GE(combined, alone - 0.5) << "map " << k + 1;
    }
    EXPECT_EQ(mosaic.data, seen);
}

}  // namespace
#endif
