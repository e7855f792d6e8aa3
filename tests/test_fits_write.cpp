// The FITS writer: samples, row order and keywords as a reader finds them,
// and its refusals leaving the old file alone.
#include <fitsio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fits_write.h"
#include "frame.h"
#include "read_image.h"
#include "run_program.h"

namespace
{

// The planes of a FITS file as cfitsio reads them: FITS row order (the
// first row the bottom one), one vector a plane.
struct fits_planes {
    long width = 0, height = 0, planes = 0;
    int bitpix = 0;
    std::vector<std::vector<float>> data;
};

fits_planes read_planes(const std::string& path)
{
    fits_planes out;
    fitsfile* f = nullptr;
    int status = 0, naxis = 0;
    long naxes[3] = {1, 1, 1};
    fits_open_diskfile(&f, path.c_str(), READONLY, &status);
    fits_get_img_param(f, 3, &out.bitpix, &naxis, naxes, &status);
    out.width = naxes[0];
    out.height = naxes[1];
    out.planes = naxis == 3 ? naxes[2] : 1;
    for (long p = 0; status == 0 && p < out.planes; p++) {
        std::vector<float> plane(static_cast<size_t>(out.width * out.height));
        long first[3] = {1, 1, p + 1};
        fits_read_pix(f, TFLOAT, first, out.width * out.height, nullptr, plane.data(), nullptr,
                      &status);
        out.data.push_back(plane);
    }
    fits_close_file(f, &status);
    EXPECT_EQ(status, 0) << path;
    return out;
}

std::string key_text(const std::string& path, const char* name)
{
    fitsfile* f = nullptr;
    int status = 0;
    char* value = nullptr;
    fits_open_diskfile(&f, path.c_str(), READONLY, &status);
    fits_read_key_longstr(f, name, &value, nullptr, &status);
    std::string out = status == 0 && value ? value : "(missing)";
    if (value) fits_free_memory(value, &status);
    status = 0;
    fits_close_file(f, &status);
    return out;
}

double key_number(const std::string& path, const char* name)
{
    fitsfile* f = nullptr;
    int status = 0;
    double v = std::nan("");
    fits_open_diskfile(&f, path.c_str(), READONLY, &status);
    fits_read_key_dbl(f, name, &v, nullptr, &status);
    if (status != 0) v = std::nan("");
    status = 0;
    fits_close_file(f, &status);
    return v;
}

long long file_size(const std::string& path)
{
    return static_cast<long long>(read_file(path).size());
}

TEST(FitsWrite, FloatPlanesKeepValuesNaNAndRowOrder)
{
    const std::string dir = make_temp_dir();
    // More rows than the writer hands cfitsio at once.
    const int w = 5, h = 70, planes = 3;
    // Sample (x, y) of plane p: 1000 p + 10 y + x; NaN at (1, 2) of plane 1.
    std::vector<float> samples(static_cast<size_t>(w * h * planes));
    for (int p = 0; p < planes; p++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) samples[(p * h + y) * w + x] = 1000.0f * p + 10.0f * y + x;
    samples[(1 * h + 2) * w + 1] = std::numeric_limits<float>::quiet_NaN();
    std::string message;
    const std::string path = dir + "/planes.fits";
    ASSERT_TRUE(
        write_fits(path, {w, h, planes, fits_sample::f32}, samples.data(), false, {}, message))
        << message;

    const fits_planes got = read_planes(path);
    EXPECT_EQ(got.bitpix, -32);
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    ASSERT_EQ(got.planes, planes);
    for (int p = 0; p < planes; p++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // The file's first row is the picture's bottom one.
                const float v = got.data[p][static_cast<size_t>((h - 1 - y) * w + x)];
                if (p == 1 && x == 1 && y == 2) {
                    EXPECT_TRUE(std::isnan(v));
                } else {
                    EXPECT_EQ(v, 1000.0f * p + 10.0f * y + x) << p << " " << x << " " << y;
                }
            }
    EXPECT_EQ(key_text(path, "ROWORDER"), "BOTTOM-UP");
    EXPECT_EQ(file_size(path) % 2880, 0);
}

TEST(FitsWrite, IntegerImagesReadBackThroughTheFrameReader)
{
    const std::string dir = make_temp_dir();
    const int w = 4, h = 67;
    std::vector<uint16_t> rgb(static_cast<size_t>(w * h * 3));
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = static_cast<uint16_t>(i * 5449 % 65536);
    rgb[0] = 65535;
    rgb[1] = 0;
    std::vector<uint8_t> grey(static_cast<size_t>(w * h));
    for (size_t i = 0; i < grey.size(); i++) grey[i] = static_cast<uint8_t>(i * 23);

    std::string message;
    ASSERT_TRUE(
        write_fits(dir + "/rgb.fits", {w, h, 3, fits_sample::u16}, rgb.data(), true, {}, message))
        << message;
    ASSERT_TRUE(
        write_fits(dir + "/grey.fits", {w, h, 1, fits_sample::u8}, grey.data(), false, {}, message))
        << message;

    frame f;
    ASSERT_TRUE(read_frame((dir + "/rgb.fits").c_str(), f, message)) << message;
    EXPECT_EQ(f.depth, 16);
    ASSERT_EQ(f.rgb.size(), rgb.size());
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), f.rgb.begin()));
    ASSERT_TRUE(read_frame((dir + "/grey.fits").c_str(), f, message)) << message;
    EXPECT_EQ(f.depth, 8);
    for (size_t i = 0; i < grey.size(); i++)
        for (int c = 0; c < 3; c++) EXPECT_EQ(f.rgb[i * 3 + c], grey[i] * 257) << i;
}

TEST(FitsWrite, KeywordsOfEveryKindReadBack)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/k.fits";
    const float one = 1;
    const std::string long_text(150, 'x');
    const double third = 1.0 / 3;
    const fits_keyword keys[] = {
        {"PLANET", std::string("jupiter"), "the planet"},
        {"CM", third, "central meridian"},
        {"TINY", -1.2345678901234567e-200, ""},
        {"COUNT", 12345678901LL, ""},
        {"FLIP", true, ""},
        {"LONGTEXT", long_text, "goes on"},
        {"ODD", std::string("a\tb\xc3\xa9"), ""},
    };
    std::string message;
    ASSERT_TRUE(write_fits(path, {1, 1, 1, fits_sample::f32}, &one, false, keys, message))
        << message;
    EXPECT_EQ(key_text(path, "PLANET"), "jupiter");
    EXPECT_EQ(key_number(path, "CM"), third);
    EXPECT_EQ(key_number(path, "TINY"), -1.2345678901234567e-200);
    EXPECT_EQ(key_number(path, "COUNT"), 12345678901.0);
    EXPECT_EQ(key_text(path, "LONGTEXT"), long_text);
    EXPECT_EQ(key_text(path, "ODD"), "a?b??");
    fitsfile* f = nullptr;
    int status = 0, flip = 0;
    fits_open_diskfile(&f, path.c_str(), READONLY, &status);
    fits_read_key_log(f, "FLIP", &flip, nullptr, &status);
    fits_close_file(f, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(flip, 1);
}

TEST(FitsWrite, RefusalsLeaveTheOldFile)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/old.fits";
    write_file(path, "old contents");
    const float one = 1;
    struct bad_case {
        fits_layout layout;
        fits_keyword key;
        std::string err;
    };
    const bad_case cases[] = {
        {{0, 4, 1, fits_sample::f32},
         {"A", 1.0, ""},
         "A FITS image needs at least one pixel and one plane.\n"},
        {{1, 1, 0, fits_sample::f32},
         {"A", 1.0, ""},
         "A FITS image needs at least one pixel and one plane.\n"},
        {{1, 1, 1, fits_sample::f32},
         {"lower", 1.0, ""},
         "FITS keyword lower is not a name to write.\n"},
        {{1, 1, 1, fits_sample::f32},
         {"NINECHARS", 1.0, ""},
         "FITS keyword NINECHARS is not a name to write.\n"},
        {{1, 1, 1, fits_sample::f32},
         {"NAXIS1", 1.0, ""},
         "FITS keyword NAXIS1 is not a name to write.\n"},
        {{1, 1, 1, fits_sample::f32},
         {"ROWORDER", std::string("TOP-DOWN"), ""},
         "FITS keyword ROWORDER is not a name to write.\n"},
        {{1, 1, 1, fits_sample::f32},
         {"BAD", std::nan(""), ""},
         "FITS keyword BAD is not a finite number.\n"},
    };
    for (const bad_case& c : cases) {
        std::string message;
        EXPECT_FALSE(write_fits(path, c.layout, &one, false, {&c.key, 1}, message));
        EXPECT_EQ(message, c.err);
        EXPECT_EQ(read_file(path), "old contents");
    }

    // A row never put: refused at the save.
    fits_writer w;
    std::string message;
    ASSERT_TRUE(begin_fits(w, {2, 2, 2, fits_sample::f32}, {}, message)) << message;
    const float row[2] = {1, 2};
    EXPECT_TRUE(put_fits_row(w, 0, 0, row));
    EXPECT_TRUE(put_fits_row(w, 0, 1, row));
    EXPECT_TRUE(put_fits_row(w, 1, 1, row));
    EXPECT_FALSE(put_fits_row(w, 2, 0, row));
    EXPECT_FALSE(put_fits_row(w, 0, 2, row));
    EXPECT_FALSE(save_fits(w, path, message));
    EXPECT_EQ(message, "FITS file " + path + ": row 0 of plane 2 was never written.\n");
    EXPECT_EQ(read_file(path), "old contents");

    // A directory that isn't there.
    const std::string nowhere = dir + "/no/such.fits";
    EXPECT_FALSE(write_fits(nowhere, {1, 1, 1, fits_sample::f32}, &one, false, {}, message));
    EXPECT_EQ(message, "Cannot open file " + nowhere + " for writing.\n");
}

}  // namespace
