// The round trip: velmora_map of a velmora_globe picture, mapped with the
// globe's own geometry, gives back the map the globe was drawn from as well
// as velmora_map of the true-spheroid renderer's frame of the same map does
// (the loss of resampling a map to a disk and back), within 0.5 dB.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "globe_files.h"
#include "image_files.h"
#include "render_spheroid.h"
#include "run_program.h"
#include "spheroid.h"

namespace
{

constexpr double source_gpp = 0.25;

struct roundtrip_case {
    const char* name;
    double f;  // flattening
    double ra, b0, cm, pa;
    const char* projection;  // of the map made back
    int depth;               // of the globe picture
};

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The map velmora_map makes of a frame with the given geometry, read back
// as values 0...1 and its mask.
struct read_map {
    std::vector<double> rgb;
    std::vector<uint8_t> data;
    int width = 0, height = 0;
};

read_map map_frame(const std::string& frame, const std::string& out, const roundtrip_case& c,
                   const spheroid::view& v)
{
    read_map m;
    const double rp = spheroid::apparent_polar_radius(v);
    const std::string disk =
        number(v.x) + "," + number(v.y) + "," + number(v.ra) + "," + number(rp);
    const run_result r = run_program(
        VELMORA_MAP_BIN, {"--cm", number(c.cm), "--b0", number(c.b0), "--pa", number(c.pa),
                          "--disk", disk, "--gpp", number(source_gpp), "--projection", c.projection,
                          "--min-lat", "40", "--depth", "16", frame, out});
    EXPECT_EQ(r.status, 0) << r.err;
    const png_picture p = read_png_picture(out);
    EXPECT_TRUE(p.ok);
    if (!p.ok) return m;
    m.width = p.width;
    m.height = p.height;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            m.data.push_back(p.at(x, y, 3) > 0);
            for (int k = 0; k < 3; k++) m.rgb.push_back(p.at(x, y, k) / 65535);
        }
    }
    return m;
}

// The source texture at each pixel of the map layout velmora_map writes.
std::vector<double> texture_on(const spheroid::texture& t, const char* projection, int width,
                               int height)
{
    spheroid::map_layout layout = spheroid::equatorial_layout(source_gpp);
    if (std::string(projection) != "equatorial")
        layout = spheroid::polar_layout(std::string(projection) == "north"
                                            ? spheroid::map_kind::north_polar
                                            : spheroid::map_kind::south_polar,
                                        source_gpp, width);
    EXPECT_EQ(layout.width, width);
    EXPECT_EQ(layout.height, height);
    std::vector<double> rgb(static_cast<size_t>(width) * height * 3);
    for (int i = 0; i < height; i++) {
        for (int j = 0; j < width; j++) {
            double lon, lat;
            spheroid::map_coordinates(layout, j, i, lon, lat);
            lat = std::fmax(-90.0, std::fmin(90.0, lat));
            spheroid::texture_rgb(t, lon, lat, lat, &rgb[(static_cast<size_t>(i) * width + j) * 3]);
        }
    }
    return rgb;
}

TEST(GlobeRoundTrip, MapOfTheGlobeGivesBackTheSourceAsMappingTheTruthDoes)
{
    const roundtrip_case cases[] = {
        {"sphere, B0 0", 0, 200, 0, 30, 0, "equatorial", 16},
        {"sphere, B0 -20, pa 30", 0, 200, -20, 250, 30, "equatorial", 16},
        {"Jupiter, B0 3, pa -12", 0.06487, 220, 3, 110, -12, "equatorial", 16},
        {"Saturn, B0 26, pa 10", 0.09796, 200, 26, 300, 10, "equatorial", 16},
        {"Saturn, B0 26, north map", 0.09796, 200, 26, 300, 10, "north", 16},
        {"Jupiter, B0 -25, south map", 0.06487, 200, -25, 80, 100, "south", 16},
        {"Jupiter, B0 3, 8-bit picture", 0.06487, 220, 3, 110, -12, "equatorial", 8},
    };
    const std::string dir = make_temp_dir();
    spheroid::texture banded;
    banded.kind = spheroid::texture_kind::banded;
    banded.seed = 7;
    const auto img = std::make_shared<spheroid::texture_image>(
        spheroid::sample_texture(banded, source_gpp, spheroid::latitude_kind::graphic, 0));
    spheroid::texture t;
    t.kind = spheroid::texture_kind::image;
    t.image = img;
    test_map source;
    source.width = img->width;
    source.height = img->height;
    source.rgb = img->rgb;
    const std::string source_path = dir + "/source.png";
    ASSERT_TRUE(write_test_map(source_path, source));

    std::printf("%-30s %9s %9s %7s %8s\n", "case", "truth dB", "globe dB", "diff", "pixels");
    for (const roundtrip_case& c : cases) {
        SCOPED_TRACE(c.name);
        spheroid::view v;
        v.width = v.height = 2 * static_cast<int>(std::ceil(1.1 * c.ra));
        v.x = v.y = (v.width - 1) / 2.0;
        v.ra = c.ra;
        v.body = {71492.0, 71492.0 * (1 - c.f)};
        v.b0_deg = c.b0;
        v.cm_deg = c.cm;
        v.pa_deg = c.pa;

        // The globe of the source map, and the renderer's frame of it.
        const std::string globe_path = dir + "/globe.png";
        const run_result g =
            run_program(VELMORA_GLOBE_BIN,
                        {"--cm", number(c.cm), "--b0", number(c.b0), "--pa", number(c.pa),
                         "--radius", number(c.ra), "--flattening", number(spheroid::flattening(v)),
                         "--depth", std::to_string(c.depth), globe_path, source_path});
        ASSERT_EQ(g.status, 0) << g.err;
        spheroid::scene s;
        s.geo = v;
        s.tex = t;
        s.supersample = 4;
        const spheroid::frame truth = spheroid::render_frame(s);
        spheroid::file_options o;
        o.depth = c.depth;
        const std::string truth_path = dir + "/truth.png";
        ASSERT_EQ(spheroid::write_frame(truth_path, truth, o), "");

        const read_map from_globe = map_frame(globe_path, dir + "/back_globe.png", c, v);
        const read_map from_truth = map_frame(truth_path, dir + "/back_truth.png", c, v);
        ASSERT_EQ(from_globe.width, from_truth.width);
        ASSERT_EQ(from_globe.height, from_truth.height);
        const std::vector<double> want =
            texture_on(t, c.projection, from_truth.width, from_truth.height);
        std::vector<uint8_t> both(from_truth.data.size());
        size_t shown = 0;
        for (size_t p = 0; p < both.size(); p++) {
            both[p] = from_truth.data[p] && from_globe.data[p];
            shown += both[p];
        }
        const double truth_db = spheroid::psnr(want, from_truth.rgb, both);
        const double globe_db = spheroid::psnr(want, from_globe.rgb, both);
        std::printf("%-30s %9.2f %9.2f %+7.2f %8zu\n", c.name, truth_db, globe_db,
                    globe_db - truth_db, shown);
        EXPECT_GT(shown,
                  from_truth.data.size() / (std::string(c.projection) == "equatorial" ? 4 : 10));
        EXPECT_GE(globe_db, truth_db - 0.5);
    }
}

}  // namespace

namespace
{

// A frame mapped in the classic latitude (the stretched sphere at the
// frame's own tilt) and drawn at another view: read through its frame, the
// classic map draws the planet as well as the same frame's planetographic
// map does; taken as parametric latitude (exact only for a frame seen from
// the equator) it does not at B0 26.
TEST(GlobeRoundTrip, ClassicMapOfAFrameIsReadThroughThatFrame)
{
    const std::string dir = make_temp_dir();
    spheroid::texture banded;
    banded.kind = spheroid::texture_kind::banded;
    banded.seed = 11;
    spheroid::scene s;
    s.geo.width = s.geo.height = 460;
    s.geo.x = s.geo.y = 229.5;
    s.geo.ra = 200;
    s.geo.body = *spheroid::planet_radii("saturn");
    s.geo.b0_deg = 26;
    s.geo.cm_deg = 140;
    s.geo.pa_deg = 10;
    s.tex = banded;
    const spheroid::frame f = spheroid::render_frame(s);
    ASSERT_EQ(spheroid::write_frame(dir + "/frame.png", f, {}), "");
    const double fl = spheroid::flattening(s.geo);
    const std::string disk = number(s.geo.x) + "," + number(s.geo.y) + "," + number(s.geo.ra) +
                             "," + number(spheroid::apparent_polar_radius(s.geo));
    for (const char* latitude : {"classic", "graphic"}) {
        const run_result r =
            run_program(VELMORA_MAP_BIN, {"--cm", "140", "--b0", "26", "--pa", "10", "--disk", disk,
                                          "--gpp", "0.25", "--latitude", latitude, "--depth", "16",
                                          dir + "/frame.png", dir + "/" + latitude + ".png"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The classic map once more with its record reduced to a mosaic's (no
    // frame): read through the parametric latitude. The map without the
    // record it carries, so that its sidecar describes it.
    write_file(dir + "/parametric.png", png_without_texts(read_file(dir + "/classic.png")));
    write_file(dir + "/parametric.png.json",
               "{\"planet\": null, \"system\": null, \"gpp\": 0.25, \"projection\": "
               "\"equatorial\", \"latitude\": \"classic\", \"flattening\": " +
                   number(fl) + "}\n");

    // The view the globes are drawn at, and the truth there.
    spheroid::scene at = s;
    at.geo.b0_deg = 12;
    at.geo.cm_deg = 170;
    at.geo.pa_deg = -20;
    const spheroid::frame truth = spheroid::render_frame(at);
    std::printf("%-12s %8s\n", "map", "PSNR dB");
    double db[3];
    const char* maps[] = {"graphic", "classic", "parametric"};
    std::vector<png_picture> globes;
    for (const char* m : maps) {
        const std::string out = dir + "/globe_" + m + ".png";
        const run_result r =
            run_program(VELMORA_GLOBE_BIN,
                        {"--cm", "170", "--b0", "12", "--pa", "-20", "--radius", "200", "--size",
                         "460x460", "--flattening", number(fl), out, dir + "/" + m + ".png"});
        ASSERT_EQ(r.status, 0) << r.err;
        globes.push_back(read_png_picture(out));
        ASSERT_TRUE(globes.back().ok);
    }
    std::vector<double> want;
    std::vector<uint8_t> mask;
    for (int y = 0; y < truth.height; y++) {
        for (int x = 0; x < truth.width; x++) {
            bool all = true;
            for (const png_picture& g : globes) all = all && g.at(x, y, 3) == 65535;
            mask.push_back(all);
            for (int c = 0; c < 3; c++) want.push_back(truth.at(x, y, c));
        }
    }
    for (int k = 0; k < 3; k++) {
        std::vector<double> got;
        for (size_t p = 0; p < mask.size(); p++)
            for (int c = 0; c < 3; c++) got.push_back(globes[k].samples[p * 4 + c] / 65535.0);
        db[k] = spheroid::psnr(want, got, mask);
        std::printf("%-12s %8.2f\n", maps[k], db[k]);
    }
    EXPECT_GT(std::count(mask.begin(), mask.end(), 1), 40000);
    EXPECT_GE(db[1], db[0] - 0.5);
    EXPECT_LT(db[2], db[0] - 3);
}

}  // namespace
