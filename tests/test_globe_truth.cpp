// velmora_globe against the true-spheroid renderer: the same texture drawn
// at the same geometry by both, compared over the disk 1.5 px inside the
// limb; a globe turned the wrong way round does not pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "globe_files.h"
#include "render_spheroid.h"
#include "run_program.h"

namespace
{

constexpr double map_gpp = 0.2;
constexpr double min_psnr = 45;

struct truth_case {
    const char* name;
    const char* planet;  // its radii; "sphere": round
    double ra, b0, cm, pa;
    bool polar;  // the poles from north and south polar maps, the equatorial map cut at 60
    spheroid::texture_kind texture = spheroid::texture_kind::banded;
};

spheroid::radii radii_of(const char* planet)
{
    if (std::string(planet) == "sphere") return {71492.0, 71492.0};
    return *spheroid::planet_radii(planet);
}

// The renderer's texture as the equatorial map both draw from.
std::shared_ptr<const spheroid::texture_image> texture_map(spheroid::texture_kind kind)
{
    static std::map<spheroid::texture_kind, std::shared_ptr<const spheroid::texture_image>> made;
    auto& img = made[kind];
    if (!img) {
        spheroid::texture t;
        t.kind = kind;
        t.seed = 3;
        img = std::make_shared<spheroid::texture_image>(
            spheroid::sample_texture(t, map_gpp, spheroid::latitude_kind::graphic, 0));
    }
    return img;
}

spheroid::texture image_texture(const std::shared_ptr<const spheroid::texture_image>& img)
{
    spheroid::texture t;
    t.kind = spheroid::texture_kind::image;
    t.image = img;
    t.grid = spheroid::image_grid::map;
    return t;
}

// A polar map of the texture (graphic latitude), from the pole to 50 degrees.
void write_polar_map(const std::string& path, spheroid::map_kind kind, const spheroid::texture& t,
                     double f)
{
    const int size = 2 * static_cast<int>(40 / map_gpp + 0.5);
    const spheroid::map_layout layout = spheroid::polar_layout(kind, map_gpp, size);
    test_map m;
    m.width = m.height = size;
    m.rgb.resize(static_cast<size_t>(size) * size * 3);
    for (int i = 0; i < size; i++) {
        for (int j = 0; j < size; j++) {
            double lon, lat;
            spheroid::map_coordinates(layout, j, i, lon, lat);
            if (lat > 90) lat = 180 - lat;
            if (lat < -90) lat = -180 - lat;
            spheroid::texture_rgb(t, lon, lat, spheroid::centric_from_graphic(lat, f),
                                  &m.rgb[(static_cast<size_t>(i) * size + j) * 3]);
        }
    }
    map_metadata r;
    r.layout = kind == spheroid::map_kind::north_polar ? map_layout::north : map_layout::south;
    r.gpp = map_gpp;
    r.min_lat = 50;
    r.latitude = latitude_kind::graphic;
    r.flattening = f;
    r.width = r.height = size;
    r.depth = 16;
    ASSERT_TRUE(write_test_map(path, m, 16, &r));
}

// The distance of pixel (x, y) from the disk's outline, pixels, positive outside.
double outline_distance(const spheroid::view& v, double x, double y)
{
    const double rp = spheroid::apparent_polar_radius(v);
    const double c = std::cos(v.pa_deg * spheroid::deg), s = std::sin(v.pa_deg * spheroid::deg);
    const double dx = x - v.x, dy = y - v.y;
    const double u = dx * c - dy * s, w = -dx * s - dy * c;
    const double rho = std::sqrt(u * u / (v.ra * v.ra) + w * w / (rp * rp));
    return (rho - 1) * rho / std::hypot(u / (v.ra * v.ra), w / (rp * rp));
}

// PSNR of the picture against the frame over the disk `inside` px within the limb.
double disk_psnr(const png_picture& p, const spheroid::frame& truth, const spheroid::view& v,
                 double inside, bool mirror_picture = false, bool turn_picture = false)
{
    std::vector<double> a, b;
    std::vector<uint8_t> mask;
    for (int y = 0; y < truth.height; y++) {
        for (int x = 0; x < truth.width; x++) {
            const int px = mirror_picture != turn_picture ? truth.width - 1 - x : x;
            const int py = turn_picture ? truth.height - 1 - y : y;
            mask.push_back(outline_distance(v, x, y) <= -inside ? 1 : 0);
            for (int c = 0; c < 3; c++) {
                a.push_back(truth.at(x, y, c));
                b.push_back(p.at(px, py, c) / 65535);
            }
        }
    }
    return spheroid::psnr(a, b, mask);
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

TEST(GlobeTruth, DrawsTheTextureAsTheTrueSpheroidRendererDoes)
{
    const truth_case cases[] = {
        {"sphere, B0 0", "sphere", 200, 0, 30, 0, false},
        {"sphere, B0 -20, pa 35", "sphere", 180, -20, 250, 35, false},
        {"Jupiter, B0 3, pa -12", "jupiter", 220, 3, 110, -12, false},
        {"Jupiter, B0 -25, pa 160", "jupiter", 200, -25, 300, 160, false},
        {"Saturn, B0 26, pa 5", "saturn", 210, 26, 75, 5, false},
        {"Saturn, B0 -26, polar maps", "saturn", 200, -26, 200, -40, true},
        {"Jupiter, B0 25, polar maps", "jupiter", 190, 25, 10, 80, true},
        {"craters, sphere, B0 10", "sphere", 150, 10, 320, -70, false,
         spheroid::texture_kind::mercury},
        {"craters, Saturn, B0 -15, polar", "saturn", 170, -15, 45, 20, true,
         spheroid::texture_kind::mercury},
    };
    const std::string dir = make_temp_dir();
    std::printf("%-30s %8s %10s %10s\n", "scene", "PSNR dB", "mirrored", "turned");
    for (const truth_case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto img = texture_map(c.texture);
        const spheroid::texture t = image_texture(img);
        spheroid::scene s;
        s.geo.body = radii_of(c.planet);
        const double f = spheroid::flattening(s.geo);
        s.geo.width = s.geo.height = 2 * static_cast<int>(std::ceil(1.1 * c.ra));
        s.geo.x = s.geo.y = (s.geo.width - 1) / 2.0;
        s.geo.ra = c.ra;
        s.geo.b0_deg = c.b0;
        s.geo.cm_deg = c.cm;
        s.geo.pa_deg = c.pa;
        s.tex = t;
        s.supersample = 4;
        const spheroid::frame truth = spheroid::render_frame(s);
        ASSERT_EQ(truth.width, s.geo.width);

        test_map equatorial;
        equatorial.width = img->width;
        equatorial.height = img->height;
        equatorial.rgb = img->rgb;
        if (c.polar) {
            equatorial.data.assign(static_cast<size_t>(img->width) * img->height, 1);
            for (int i = 0; i < img->height; i++)
                if (std::fabs((img->height / 2 - i) * map_gpp) > 60)
                    for (int j = 0; j < img->width; j++)
                        equatorial.data[static_cast<size_t>(i) * img->width + j] = 0;
        }
        const std::string map = dir + "/map.png", north = dir + "/north.png",
                          south = dir + "/south.png", out = dir + "/globe.png";
        ASSERT_TRUE(write_test_map(map, equatorial));
        std::vector<std::string> args = {
            "--cm",       number(c.cm),   "--b0",    number(c.b0), "--pa", number(c.pa), "--radius",
            number(c.ra), "--flattening", number(f), "--depth",    "16",   out,          map};
        if (c.polar) {
            write_polar_map(north, spheroid::map_kind::north_polar, t, f);
            write_polar_map(south, spheroid::map_kind::south_polar, t, f);
            args.push_back(north);
            args.push_back(south);
        }
        const run_result r = run_program(VELMORA_GLOBE_BIN, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const png_picture p = read_png_picture(out);
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.width, truth.width);
        ASSERT_EQ(p.channels, 4);

        const double db = disk_psnr(p, truth, s.geo, 1.5);
        const double mirrored = disk_psnr(p, truth, s.geo, 1.5, true, false);
        const double turned = disk_psnr(p, truth, s.geo, 1.5, false, true);
        std::printf("%-30s %8.2f %10.2f %10.2f\n", c.name, db, mirrored, turned);
        EXPECT_GE(db, min_psnr);
        EXPECT_LT(mirrored, min_psnr - 10);
        EXPECT_LT(turned, min_psnr - 10);
    }
}

}  // namespace

namespace
{

// --photometry puts Minnaert's law back at the picture's own geometry: the
// globe of a map of the surface, lit from a Sun at a phase, is the frame the
// renderer draws with that law; without it the limb is too bright.
TEST(GlobeTruth, MinnaertsLawPutBackAsTheRendererDrawsIt)
{
    const auto img = texture_map(spheroid::texture_kind::banded);
    spheroid::scene s;
    s.geo.body = radii_of("jupiter");
    const double f = spheroid::flattening(s.geo);
    s.geo.width = s.geo.height = 440;
    s.geo.x = s.geo.y = (s.geo.width - 1) / 2.0;
    s.geo.ra = 200;
    s.geo.b0_deg = -10;
    s.geo.cm_deg = 140;
    s.geo.pa_deg = 20;
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = -8;
    s.geo.sun_lon_deg = 115;  // 25 degrees of phase towards the east
    s.tex = image_texture(img);
    s.phot.kind = spheroid::law::minnaert;
    s.phot.k[0] = 0.8;
    s.phot.k[1] = 0.9;
    s.phot.k[2] = 1.0;
    s.supersample = 4;
    const spheroid::frame truth = spheroid::render_frame(s);
    ASSERT_EQ(truth.width, s.geo.width);
    const std::string dir = make_temp_dir();
    test_map m;
    m.width = img->width;
    m.height = img->height;
    m.rgb = img->rgb;
    const std::string map = dir + "/map.png", out = dir + "/globe.png";
    ASSERT_TRUE(write_test_map(map, m));
    const std::vector<std::string> view = {
        "--cm",   "140",     "--b0",     "-10", "--pa",         "20",      "--sun",   "115,-8",
        "--size", "440x440", "--radius", "200", "--flattening", number(f), "--depth", "16"};
    double with_law = 0, without = 0;
    for (const bool law : {true, false}) {
        std::vector<std::string> args = view;
        if (law) {
            args.push_back("--photometry");
            args.push_back("minnaert:0.8,0.9,1");
        }
        args.push_back(out);
        args.push_back(map);
        const run_result r = run_program(VELMORA_GLOBE_BIN, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const png_picture p = read_png_picture(out);
        ASSERT_TRUE(p.ok);
        (law ? with_law : without) = disk_psnr(p, truth, s.geo, 1.5);
    }
    std::printf("Minnaert law put back: %.2f dB, left out: %.2f dB\n", with_law, without);
    EXPECT_GE(with_law, min_psnr);
    EXPECT_LT(without, min_psnr - 10);
}

}  // namespace
