// The scenes as files: every format and depth read back with its own library, the FITS
// keywords and row order, the time-stamped names, and the render_spheroid command.
#include <fitsio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "render_spheroid.h"

namespace
{

std::string scratch_dir()
{
    static std::string dir = [] {
        std::string t = testing::TempDir() + "spheroid_files_XXXXXX";
        return std::string(mkdtemp(t.data()));
    }();
    return dir;
}

spheroid::frame small_frame()
{
    spheroid::scene s;
    s.geo.width = 61;
    s.geo.height = 47;
    s.geo.x = 30;
    s.geo.y = 23;
    s.geo.ra = 20;
    s.geo.b0_deg = -10;
    s.geo.sun_at_earth = false;
    s.geo.sun_lon_deg = 30;
    s.sky = 0.01;
    s.noise_sigma = 0.02;  // values below 0 and above 1 to clamp
    s.gain = 1.3;
    return spheroid::render_frame(s);
}

// The samples read back, as integers, channels interleaved.
struct read_back {
    int width = 0, height = 0, channels = 0, depth = 0;
    std::vector<double> v;
};

read_back read_tiff(const std::string& path)
{
    read_back r;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return r;
    uint32_t w = 0, h = 0;
    uint16_t spp = 0, bps = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bps);
    r.width = static_cast<int>(w);
    r.height = static_cast<int>(h);
    r.channels = spp;
    r.depth = bps;
    std::vector<unsigned char> row(TIFFScanlineSize(t));
    for (uint32_t y = 0; y < h; ++y) {
        TIFFReadScanline(t, row.data(), y, 0);
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * spp; ++i)
            r.v.push_back(bps == 8 ? row[i] : reinterpret_cast<const uint16_t*>(row.data())[i]);
    }
    TIFFClose(t);
    return r;
}

read_back read_fits(const std::string& path, std::string& date_obs, double& exptime,
                    std::string& roworder)
{
    read_back r;
    fitsfile* f = nullptr;
    int status = 0;
    if (fits_open_file(&f, path.c_str(), READONLY, &status)) return r;
    int bitpix = 0, naxis = 0;
    long naxes[3] = {1, 1, 1};
    fits_get_img_param(f, 3, &bitpix, &naxis, naxes, &status);
    char text[FLEN_VALUE] = "";
    status = 0;
    if (fits_read_key(f, TSTRING, "DATE-OBS", text, nullptr, &status) == 0) date_obs = text;
    status = 0;
    if (fits_read_key(f, TDOUBLE, "EXPTIME", &exptime, nullptr, &status) != 0) exptime = -1;
    status = 0;
    if (fits_read_key(f, TSTRING, "ROWORDER", text, nullptr, &status) == 0) roworder = text;
    status = 0;
    r.width = static_cast<int>(naxes[0]);
    r.height = static_cast<int>(naxes[1]);
    r.channels = naxis == 3 ? static_cast<int>(naxes[2]) : 1;
    r.depth = bitpix;
    const long n = naxes[0] * naxes[1] * (naxis == 3 ? naxes[2] : 1);
    std::vector<double> all(n);
    long first[3] = {1, 1, 1};
    fits_read_pix(f, TDOUBLE, first, n, nullptr, all.data(), nullptr, &status);
    fits_close_file(f, &status);
    // Planes to interleaved, rows top-down.
    const bool bottom_up = roworder != "TOP-DOWN";
    r.v.resize(n);
    for (int p = 0; p < r.channels; ++p)
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const int row = bottom_up ? r.height - 1 - y : y;
                const double val =
                    all[(static_cast<std::size_t>(p) * r.height + row) * r.width + x];
                r.v[(static_cast<std::size_t>(y) * r.width + x) * r.channels + p] = val;
            }
    return r;
}

TEST(SpheroidFiles, EveryFormatReadsBackAsQuantised)
{
    const spheroid::frame f = small_frame();
    struct file_case {
        const char* name;
        int depth, grey;
    };
    const file_case cases[] = {{"a.ppm", 8, -1},  {"b.ppm", 16, -1}, {"c.pgm", 16, 1},
                               {"d.png", 8, -1},  {"e.png", 16, 3},  {"f.png", 16, -1},
                               {"g.tif", 16, -1}, {"h.tiff", 8, 2},  {"i.tif", 16, 0}};
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        spheroid::file_options o;
        o.depth = c.depth;
        o.grey = c.grey;
        const std::string path = scratch_dir() + "/" + c.name;
        ASSERT_EQ(spheroid::write_frame(path, f, o), "");
        const std::vector<std::uint16_t> expected16 = spheroid::quantise16(f, c.grey);
        const std::vector<std::uint8_t> expected8 = spheroid::quantise8(f, c.grey);
        const int channels = c.grey < 0 ? 3 : 1;
        std::vector<double> expected(channels * f.width * f.height);
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = c.depth == 8 ? expected8[i] : expected16[i];
        std::vector<double> got;
        const std::string ext = path.substr(path.rfind('.'));
        if (ext == ".tif" || ext == ".tiff") {
            const read_back r = read_tiff(path);
            EXPECT_EQ(r.channels, channels);
            EXPECT_EQ(r.depth, c.depth);
            got = r.v;
        } else {
            // PNG and Netpbm through the texture reader, which scales to 0...1.
            spheroid::texture_image img;
            ASSERT_EQ(spheroid::read_texture_image(path, img), "");
            ASSERT_EQ(img.width, f.width);
            const double top = c.depth == 8 ? 255.0 : 65535.0;
            for (std::size_t i = 0; i < static_cast<std::size_t>(f.width) * f.height; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    got.push_back(std::round(img.rgb[i * 3 + ch] * top));
        }
        EXPECT_EQ(got, expected);
        struct stat st {
        };
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0044, 0044u) << "readable by others, as files the user makes";
    }
    // 16-bit Netpbm samples are stored most significant byte first.
    std::ifstream in(scratch_dir() + "/b.ppm", std::ios::binary);
    std::string header((std::istreambuf_iterator<char>(in)), {});
    const std::string head = "P6\n61 47\n65535\n";
    ASSERT_EQ(header.compare(0, head.size(), head), 0);
    const unsigned first = (static_cast<unsigned char>(header[head.size()]) << 8) |
                           static_cast<unsigned char>(header[head.size() + 1]);
    EXPECT_EQ(first, spheroid::quantise16(f)[0]);
}

TEST(SpheroidFiles, FitsCarriesTimeExposureAndRowOrder)
{
    const spheroid::frame f = small_frame();
    struct fits_case {
        bool bottom_up, real;
        int depth, bitpix;
    };
    const fits_case cases[] = {
        {false, false, 16, 16}, {true, false, 16, 16}, {false, true, 16, -32}, {true, false, 8, 8}};
    for (const fits_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "bottom_up " << c.bottom_up << " float " << c.real << " depth " << c.depth);
        spheroid::file_options o;
        o.fits_bottom_up = c.bottom_up;
        o.fits_float = c.real;
        o.depth = c.depth;
        o.date_obs = "2024-11-03T21:14:30.000";
        o.exptime = 12.5;
        const std::string path = scratch_dir() + "/frame.fits";
        ASSERT_EQ(spheroid::write_frame(path, f, o), "");
        std::string date, order;
        double exptime = 0;
        const read_back r = read_fits(path, date, exptime, order);
        EXPECT_EQ(date, o.date_obs);
        EXPECT_EQ(exptime, 12.5);
        EXPECT_EQ(order, c.bottom_up ? "BOTTOM-UP" : "TOP-DOWN");
        EXPECT_EQ(r.depth, c.bitpix);
        ASSERT_EQ(r.channels, 3);
        const std::vector<std::uint16_t> q16 = spheroid::quantise16(f);
        const std::vector<std::uint8_t> q8 = spheroid::quantise8(f);
        for (std::size_t i = 0; i < q16.size(); ++i) {
            if (c.real)
                ASSERT_EQ(r.v[i], static_cast<float>(f.rgb[i]));
            else
                ASSERT_EQ(r.v[i], c.depth == 8 ? q8[i] : q16[i]);
        }
    }
}

TEST(SpheroidFiles, FailedWritesLeaveNothing)
{
    const spheroid::frame f = small_frame();
    spheroid::file_options o;
    EXPECT_NE(spheroid::write_frame(scratch_dir() + "/x.bmp", f, o), "");
    EXPECT_NE(spheroid::write_frame(scratch_dir() + "/no/such/dir/x.png", f, o), "");
    o.depth = 12;
    EXPECT_NE(spheroid::write_frame(scratch_dir() + "/x.png", f, o), "");
    EXPECT_NE(access((scratch_dir() + "/x.png").c_str(), F_OK), 0);
}

TEST(SpheroidFiles, TimeStampsRoundToTheTenthOfAMinuteAndCarry)
{
    struct stamp_case {
        spheroid::utc t;
        const char* stamp;
    };
    const stamp_case cases[] = {
        {{2024, 3, 5, 22, 31, 0.0}, "2024-03-05-2231_0"},
        {{2024, 3, 5, 22, 31, 26.9}, "2024-03-05-2231_4"},
        {{2024, 3, 5, 22, 31, 27.1}, "2024-03-05-2231_5"},
        {{2024, 12, 31, 23, 59, 57.5}, "2025-01-01-0000_0"},
        {{2024, 2, 28, 23, 59, 59.0}, "2024-02-29-0000_0"},
    };
    for (const stamp_case& c : cases) EXPECT_EQ(spheroid::time_stamp(c.t), c.stamp);
    const spheroid::utc t = spheroid::add_seconds({2023, 12, 31, 23, 50, 0.0}, 20 * 60 + 7.25);
    EXPECT_EQ(spheroid::iso_text(t), "2024-01-01T00:10:07.250");
    const spheroid::utc back = spheroid::add_seconds({2024, 3, 1, 0, 0, 30.0}, -60.0);
    EXPECT_EQ(spheroid::iso_text(back), "2024-02-29T23:59:30.000");
}

struct run_result {
    int status = -1;
    std::string out, err;
};

run_result run(const std::string& args)
{
    const std::string out = scratch_dir() + "/cli.out", err = scratch_dir() + "/cli.err";
    const std::string cmd =
        std::string(RENDER_SPHEROID_BIN) + " " + args + " >" + out + " 2>" + err;
    run_result r;
    const int s = std::system(cmd.c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    std::ifstream o(out), e(err);
    std::stringstream so, se;
    so << o.rdbuf();
    se << e.rdbuf();
    r.out = so.str();
    r.err = se.str();
    return r;
}

TEST(SpheroidCommand, WritesTheSceneAndItsGeometry)
{
    const std::string path = scratch_dir() + "/saturn.png";
    const run_result r =
        run("--planet saturn --rings --size 400x300 --radius 60 --b0 -20 --pa 10 "
            "--sun 30,18 --law minnaert:0.8 --turn --json " +
            path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The disk as the turned file shows it: centre and axis turned by 180 degrees.
    EXPECT_NE(r.out.find("\"x\": 199.500000, \"y\": 149.500000, \"ra\": 60.000000"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"pa\": 190.000000"), std::string::npos) << r.out;
    spheroid::texture_image img;
    ASSERT_EQ(spheroid::read_texture_image(path, img), "");
    EXPECT_EQ(img.width, 400);
    EXPECT_EQ(img.height, 300);
}

TEST(SpheroidCommand, SunIsGivenAsLongitudeThenLatitude)
{
    // The Sun over west longitude 90 of the equator, the Earth over 0: the west (left) half
    // is lit, the east (right) half is night.
    const std::string path = scratch_dir() + "/sun.ppm";
    const run_result r = run("--size 101x101 --radius 40 --texture flat --sun 90,0 " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    spheroid::texture_image img;
    ASSERT_EQ(spheroid::read_texture_image(path, img), "");
    EXPECT_GT(img.rgb[(50 * 101 + 30) * 3], 0.6);
    EXPECT_EQ(img.rgb[(50 * 101 + 70) * 3], 0.0);
    // The Sun's latitude out of range is refused, not taken as a longitude.
    EXPECT_EQ(run("--sun 10,95 " + path).status, 1);
}

TEST(SpheroidCommand, WritesATextureAsAMapThatRendersAsTheTexture)
{
    // The texture on the map grid at 2 degrees, centric rows of Saturn; read back as an image
    // texture on the same grid it gives the procedural values at the grid's nodes.
    const std::string path = scratch_dir() + "/texture.ppm";
    const run_result r = run("--planet saturn --texture-rows centric --texture-map 2 " + path);
    ASSERT_EQ(r.status, 0) << r.err;
    spheroid::texture_image img;
    ASSERT_EQ(spheroid::read_texture_image(path, img), "");
    ASSERT_EQ(img.width, 180);
    ASSERT_EQ(img.height, 90);
    spheroid::texture from_file;
    from_file.kind = spheroid::texture_kind::image;
    from_file.image = std::make_shared<spheroid::texture_image>(img);
    from_file.image_rows = spheroid::latitude_kind::centric;
    spheroid::texture procedural;
    procedural.kind = spheroid::texture_kind::saturn;
    const double f = 1.0 - 54364.0 / 60268.0;
    for (int i = 1; i < 90; i += 7)
        for (int j = 0; j < 180; j += 11) {
            const double lon = std::fmod((180 - j) * 2.0, 360.0), lat_c = (45 - i) * 2.0;
            const double lat_g = spheroid::graphic_from_centric(lat_c, f);
            double a[3], b[3];
            spheroid::texture_rgb(from_file, lon, lat_g, lat_c, a);
            spheroid::texture_rgb(procedural, lon, lat_g, lat_c, b);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 0.5 / 65535) << i << "," << j;
        }
}

TEST(SpheroidCommand, RefusesWithOneLineAndNoFile)
{
    const run_result usage = run("");
    EXPECT_EQ(usage.status, 0);
    EXPECT_NE(usage.out.find("usage: render_spheroid"), std::string::npos);
    const std::string path = scratch_dir() + "/refused.png";
    const char* bad[] = {"--b0 95",
                         "--law minnaert:",
                         "--size 0x10",
                         "--planet pluto",
                         "--texture /no/such/file.png",
                         "--spot 1,2,3",
                         "--bogus",
                         "--date-obs 2024-01-01T00:00:00"};
    for (const char* b : bad) {
        const run_result r = run(std::string(b) + " " + path);
        EXPECT_EQ(r.status, 1) << b;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << b << ": " << r.err;
        EXPECT_EQ(r.err.rfind("render_spheroid: ", 0), 0u) << r.err;
        EXPECT_NE(access(path.c_str(), F_OK), 0) << b;
    }
}

}  // namespace
