// The image reader on every format it takes: the same small picture in each
// encoding must give the same 8-bit store and the same frame as its PPM.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "image_files.h"
#include "png_write.h"
#include "read_image.h"
#include "run_program.h"

namespace
{

constexpr int W = 37, H = 29;  // odd, so that tiles and strips end part-way

// A 16-bit picture of scattered values, black and white among them.
picture picture16(int channels)
{
    picture p{W, H, channels, {}};
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int c = 0; c < channels; c++) {
                uint32_t v = static_cast<uint32_t>(x * 7919 + y * 104729 + c * 1299709);
                v = (v * 2654435761u) >> 16;
                if (y == 0 && x < 2) v = x == 0 ? 0 : 65535;
                p.samples.push_back(v & 0xffff);
            }
    return p;
}

picture map_samples(const picture& p, const std::function<double(double)>& f)
{
    picture q = p;
    for (double& v : q.samples) v = f(v);
    return q;
}

picture picture8(int channels)
{
    return map_samples(picture16(channels), [](double v) { return std::floor(v / 256); });
}

struct stores {
    bool ok = false;
    std::string error;
    std::vector<unsigned char> rgb8;
    frame full;
};

stores read_both(const std::string& path)
{
    stores s;
    rgb_image img;
    s.ok = read_rgb8(path.c_str(), img, s.error);
    if (s.ok) {
        s.rgb8.assign(rgb_raster(img),
                      rgb_raster(img) + static_cast<size_t>(img.width) * img.height * 3);
        std::string e;
        s.ok = read_frame(path.c_str(), s.full, e) && img.width == s.full.width &&
               img.height == s.full.height;
        s.error += e;
    }
    return s;
}

// One encoding of a picture and the PPM of the same picture it must match.
struct encoding {
    std::string label;
    std::function<bool(const std::string&)> write;
    picture same_as;  // grey or RGB, in the PPM's range
    int maxval;
    int depth;  // of the frame
};

void expect_same_as_ppm(const std::vector<encoding>& rows)
{
    const std::string dir = make_temp_dir();
    for (const encoding& e : rows) {
        const std::string file = dir + "/image";  // no extension: the content tells
        const std::string ppm = dir + "/reference";
        ASSERT_TRUE(e.write(file)) << e.label;
        write_file(ppm, pnm_bytes(e.same_as, e.maxval));
        const stores got = read_both(file);
        const stores want = read_both(ppm);
        ASSERT_TRUE(want.ok) << e.label << ": " << want.error;
        ASSERT_TRUE(got.ok) << e.label << ": " << got.error;
        EXPECT_TRUE(got.rgb8 == want.rgb8) << e.label << ": 8-bit stores differ";
        EXPECT_TRUE(got.full.rgb == want.full.rgb) << e.label << ": frames differ";
        EXPECT_EQ(got.full.depth, e.depth) << e.label;
    }
}

}  // namespace

TEST(FormatReader, PngOfEveryDepthAndColourTypeReadsAsItsPpm)
{
    const picture rgb16 = picture16(4), rgb8 = picture8(4);
    std::vector<encoding> rows;
    for (const int channels : {1, 2, 3, 4}) {
        const int kept = channels >= 3 ? 3 : 1;
        for (const bool interlaced : {false, true}) {
            const std::string how =
                std::to_string(channels) + " channels" + (interlaced ? ", interlaced" : "");
            const picture p16 = first_channels(rgb16, channels);
            const picture p8 = first_channels(rgb8, channels);
            rows.push_back(
                {"16-bit, " + how,
                 [=](const std::string& f) { return write_png_file(f, p16, 16, interlaced); },
                 first_channels(rgb16, kept), 65535, 16});
            rows.push_back(
                {"8-bit, " + how,
                 [=](const std::string& f) { return write_png_file(f, p8, 8, interlaced); },
                 first_channels(rgb8, kept), 255, 8});
        }
    }
    for (const int bits : {1, 2, 4}) {
        const picture grey = map_samples(
            first_channels(rgb16, 1), [&](double v) { return std::floor(v / (1 << (16 - bits))); });
        rows.push_back({std::to_string(bits) + "-bit grey",
                        [=](const std::string& f) { return write_png_file(f, grey, bits, false); },
                        grey, (1 << bits) - 1, 8});
    }
    // 16 bits holding v * 257 are the 8-bit picture exactly.
    const picture wide = map_samples(first_channels(rgb8, 3), [](double v) { return v * 257; });
    rows.push_back({"16-bit holding v * 257",
                    [=](const std::string& f) { return write_png_file(f, wide, 16, false); },
                    first_channels(rgb8, 3), 255, 16});

    // Palettes of 8 and 4 bits, with a tRNS chunk that must be ignored.
    for (const int bits : {8, 4}) {
        const int colours = 1 << bits;
        std::vector<unsigned char> palette, indices;
        for (int i = 0; i < colours; i++)
            for (const int v : {i * 255 / (colours - 1), 255 - i, (i * 77) % 256})
                palette.push_back(static_cast<unsigned char>(v));
        picture expanded{W, H, 3, {}};
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const int i = (x * 5 + y * 3) % colours;
                indices.push_back(static_cast<unsigned char>(i));
                for (int c = 0; c < 3; c++) expanded.samples.push_back(palette[i * 3 + c]);
            }
        rows.push_back({std::to_string(bits) + "-bit palette with transparency",
                        [=](const std::string& f) {
                            return write_palette_png(f, W, H, bits, indices, palette, true);
                        },
                        expanded, 255, 8});
    }
    expect_same_as_ppm(rows);
}

TEST(FormatReader, EverySixteenBitValueScalesAsInThePgm)
{
    picture all{256, 256, 1, {}};
    for (int v = 0; v < 65536; v++) all.samples.push_back(v);
    expect_same_as_ppm({
        {"PNG", [&](const std::string& f) { return write_png_file(f, all, 16, false); }, all, 65535,
         16},
        {"TIFF",
         [&](const std::string& f) {
             return write_tiff_file(f, all, {16, false, false, tiff_coding::none, false});
         },
         all, 65535, 16},
    });
}

TEST(FormatReader, TiffOfEverySampleTypeAndLayoutReadsAsItsPpm)
{
    const picture p16 = picture16(3), p8 = picture8(3);
    // 32 bits holding v * 65537 span 0...2^32 - 1 as v spans 0...65535.
    const picture p32 = map_samples(p16, [](double v) { return v * 65537; });
    const picture unit = map_samples(p8, [](double v) { return static_cast<float>(v / 255); });
    const picture wide = map_samples(p8, [](double v) { return v * 257; });
    struct row {
        const char* label;
        const picture& p;
        tiff_options o;
        const picture& same_as;
        int maxval, depth;
    } rows[] = {
        {"8-bit strips", p8, {8, false, false, tiff_coding::none, false}, p8, 255, 8},
        {"8-bit LZW tiles", p8, {8, false, false, tiff_coding::lzw, true}, p8, 255, 8},
        {"8-bit planar deflate", p8, {8, false, true, tiff_coding::deflate, false}, p8, 255, 8},
        {"16-bit strips", p16, {16, false, false, tiff_coding::none, false}, p16, 65535, 16},
        {"16-bit LZW strips", p16, {16, false, false, tiff_coding::lzw, false}, p16, 65535, 16},
        {"16-bit big-endian strips",
         p16,
         {16, false, false, tiff_coding::none, false, true},
         p16,
         65535,
         16},
        {"float big-endian tiles",
         unit,
         {32, true, false, tiff_coding::none, true, true},
         p8,
         255,
         16},
        {"16-bit deflate tiles",
         p16,
         {16, false, false, tiff_coding::deflate, true},
         p16,
         65535,
         16},
        {"16-bit planar tiles", p16, {16, false, true, tiff_coding::none, true}, p16, 65535, 16},
        {"16-bit planar LZW strips",
         p16,
         {16, false, true, tiff_coding::lzw, false},
         p16,
         65535,
         16},
        {"32-bit strips", p32, {32, false, false, tiff_coding::none, false}, p16, 65535, 16},
        {"32-bit planar deflate tiles",
         p32,
         {32, false, true, tiff_coding::deflate, true},
         p16,
         65535,
         16},
        {"float 0...1 strips", unit, {32, true, false, tiff_coding::none, false}, p8, 255, 16},
        {"float 0...1 LZW tiles", unit, {32, true, false, tiff_coding::lzw, true}, p8, 255, 16},
        {"float 0...65535 planar",
         wide,
         {32, true, true, tiff_coding::deflate, false},
         p8,
         255,
         16},
    };
    std::vector<encoding> cases;
    for (const row& r : rows) {
        for (const int channels : {3, 1}) {
            const picture p = first_channels(r.p, channels);
            const tiff_options o = r.o;
            cases.push_back({std::string(r.label) + (channels == 1 ? ", grey" : ", RGB"),
                             [=](const std::string& f) { return write_tiff_file(f, p, o); },
                             first_channels(r.same_as, channels), r.maxval, r.depth});
        }
    }
    expect_same_as_ppm(cases);
}

TEST(FormatReader, FitsOfEveryBitpixAndRowOrderReadsAsItsPpm)
{
    const picture p16 = picture16(3), p8 = picture8(3);
    const picture half = map_samples(p16, [](double v) { return std::floor(v / 2); });
    const picture p32 = map_samples(p16, [](double v) { return v * 65537; });
    const picture unit = map_samples(p8, [](double v) { return static_cast<float>(v / 255); });
    struct row {
        const char* label;
        const picture& p;
        fits_options o;
        const picture& same_as;
        int maxval, depth;
    } rows[] = {
        {"BITPIX 8", p8, {8}, p8, 255, 8},
        {"BITPIX 16, BZERO 32768", p16, {16, 32768}, p16, 65535, 16},
        {"BITPIX 16, BZERO 32768, Rice-compressed",
         p16,
         {16, 32768, 1, false, false, true},
         p16,
         65535,
         16},
        {"BITPIX 16, signed", half, {16}, half, 32767, 16},
        {"BITPIX 32, BZERO 2^31", p32, {32, 2147483648.0}, p16, 65535, 16},
        {"BITPIX 32, BSCALE 0.5", p16, {32, 0, 0.5}, p16, 65535, 16},
        {"BITPIX -32, 0...1", unit, {-32}, p8, 255, 16},
        {"BITPIX -32, 0...65535", p16, {-32}, p16, 65535, 16},
        {"BITPIX -64, 0...65535", p16, {-64}, p16, 65535, 16},
    };
    std::vector<encoding> cases;
    for (const row& r : rows) {
        for (const int channels : {3, 1}) {
            for (const bool top_down : {false, true}) {
                const picture p = first_channels(r.p, channels);
                fits_options o = r.o;
                o.top_down = top_down;
                cases.push_back({std::string(r.label) + (channels == 1 ? ", 2-D" : ", 3 planes") +
                                     (top_down ? ", TOP-DOWN" : ", bottom-up"),
                                 [=](const std::string& f) { return write_fits_file(f, p, o); },
                                 first_channels(r.same_as, channels), r.maxval, r.depth});
            }
        }
    }
    const picture grey = first_channels(p8, 1);
    cases.push_back({"BITPIX 8, one plane of three axes",
                     [=](const std::string& f) {
                         return write_fits_file(f, grey, {8, 0, 1, false, true});
                     },
                     grey, 255, 8});
    expect_same_as_ppm(cases);
}

TEST(FormatReader, FitsKeepsDateAndExposureAndFlipsOnlyBottomUpRows)
{
    const std::string dir = make_temp_dir();
    picture p{1, 2, 1, {10, 200}};  // top row 10, bottom row 200
    for (const bool top_down : {false, true}) {
        ASSERT_TRUE(write_fits_file(dir + "/f", p, {8, 0, 1, top_down}));
        frame f;
        std::string error;
        ASSERT_TRUE(read_frame((dir + "/f").c_str(), f, error)) << error;
        EXPECT_EQ(std::vector<uint16_t>(f.rgb.begin(), f.rgb.end()),
                  (std::vector<uint16_t>{2570, 2570, 2570, 51400, 51400, 51400}));
        EXPECT_EQ(f.date_obs, "2026-12-24T02:10:00");
        EXPECT_EQ(f.exptime, 0.025);
    }
}

TEST(FormatReader, RealSamplesClampAndNaNIsBlack)
{
    const std::string dir = make_temp_dir();
    const double nan = std::nan("");
    struct row {
        const char* label;
        std::vector<double> samples;
        std::vector<unsigned char> want;
    } rows[] = {
        // 0...1 rounds f * 255 + 0.5 down: 0.5 is 128.
        {"0...1", {-0.1, 0.5, 1.0, nan, 1 / 255.0}, {0, 128, 255, 0, 1}},
        // One sample above 1 makes the range 0...65535 for all.
        {"0...65535", {-3, 70000, 32767.5, nan, 1.0}, {0, 255, 128, 0, 0}},
    };
    for (const row& r : rows) {
        const picture p{5, 1, 1, r.samples};
        ASSERT_TRUE(write_fits_file(dir + "/f", p, {-64, 0, 1, true}));
        rgb_image img;
        std::string error;
        ASSERT_TRUE(read_rgb8((dir + "/f").c_str(), img, error)) << error;
        std::vector<unsigned char> grey;
        for (int x = 0; x < img.width; x++) grey.push_back(img[0][x][0]);
        EXPECT_EQ(grey, r.want) << r.label;
    }
}

TEST(FormatReader, JpegReadsAsLibjpegDecodesItAndCloseToItsPpm)
{
    picture smooth{W, H, 3, {}};
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int c = 0; c < 3; c++) smooth.samples.push_back(20 + x * 3 + y * 2 + c * 20);
    const std::string dir = make_temp_dir();
    for (const int channels : {3, 1})
        for (const bool progressive : {false, true}) {
            const picture p = first_channels(smooth, channels);
            const std::string file = dir + "/image";
            const std::string what =
                std::to_string(channels) + " channels" + (progressive ? ", progressive" : "");
            ASSERT_TRUE(write_jpeg_file(file, p, 100, progressive));
            const stores got = read_both(file);
            ASSERT_TRUE(got.ok) << got.error;
            EXPECT_TRUE(got.rgb8 == libjpeg_rgb(file)) << what;
            EXPECT_EQ(got.full.depth, 8);
            double error = 0;
            for (size_t i = 0; i < got.rgb8.size(); i++) {
                const int c = channels == 3 ? static_cast<int>(i % 3) : 0;
                const size_t pixel = i / 3;
                error += std::abs(got.rgb8[i] - p.samples[pixel * channels + c]);
            }
            EXPECT_LT(error / got.rgb8.size(), 1.0) << what;
        }
}

TEST(PngWriter, WritesWhatTheReaderReadsBackAtEveryDepthAndChannelCount)
{
    const std::string dir = make_temp_dir();
    const picture p16 = picture16(4);
    for (const int depth : {8, 16}) {
        for (const int channels : {1, 3, 4}) {
            const picture p = first_channels(p16, channels);
            std::vector<uint16_t> samples;
            for (const double v : p.samples)
                samples.push_back(static_cast<uint16_t>(depth == 8 ? v / 256 : v));
            const std::string what =
                std::to_string(depth) + " bits, " + std::to_string(channels) + " channels";
            std::string bytes[2];
            for (std::string& b : bytes) {
                std::FILE* f = std::fopen((dir + "/out.png").c_str(), "wb");
                ASSERT_TRUE(write_png(f, W, H, depth, channels, samples.data(), 2)) << what;
                std::fclose(f);
                b = read_file(dir + "/out.png");
            }
            EXPECT_EQ(bytes[0], bytes[1]) << what << ": not the same bytes twice";
            frame back;
            std::string error;
            ASSERT_TRUE(read_frame((dir + "/out.png").c_str(), back, error)) << error;
            EXPECT_EQ(back.depth, depth) << what;
            ASSERT_EQ(back.rgb.size(), static_cast<size_t>(W) * H * 3) << what;
            size_t wrong = 0;
            for (size_t i = 0; i < back.rgb.size(); i++) {
                const size_t pixel = i / 3;
                const int c = channels == 1 ? 0 : static_cast<int>(i % 3);
                const unsigned v = samples[pixel * channels + c];
                if (back.rgb[i] != (depth == 8 ? v * 257 : v)) wrong++;
            }
            EXPECT_EQ(wrong, 0u) << what;
        }
    }
    std::FILE* f = std::fopen((dir + "/bad.png").c_str(), "wb");
    const uint16_t one[4] = {};
    EXPECT_FALSE(write_png(f, 1, 1, 12, 3, one, 1));
    EXPECT_FALSE(write_png(f, 1, 1, 8, 5, one, 1));
    EXPECT_FALSE(write_png(f, 0, 1, 8, 3, one, 1));
    std::fclose(f);
    // A device with no room: the failed write must come back as false.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full != nullptr) {
        const std::vector<uint16_t> samples(static_cast<size_t>(W) * H * 3, 7);
        EXPECT_FALSE(write_png(full, W, H, 16, 3, samples.data(), 2));
        std::fclose(full);
    }
}
