// The map reader: every map through the frame reader's decoders and
// conversions, with its no-data mask from alpha where the file has it, from
// black elsewhere; its header read alone is checked as the whole file is.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "image_files.h"
#include "read_image.h"
#include "read_map_image.h"
#include "run_program.h"

namespace
{

constexpr int W = 23, H = 11;

// Colour (and alpha) samples of 0...top, scattered, with alpha 0 at every
// third pixel and colour black at every fifth.
picture map_picture(int channels, double top)
{
    picture p{W, H, channels, {}};
    const bool alpha = channels == 2 || channels == 4;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const int k = y * W + x;
            for (int c = 0; c < channels; c++) {
                const bool is_alpha = alpha && c == channels - 1;
                const double v = std::fmod(k * 7919.0 + c * 104729.0, top + 1);
                p.samples.push_back(is_alpha ? (k % 3 == 0 ? 0
                                                : v == 0   ? top
                                                           : v)
                                             : (k % 5 == 0 ? 0 : v));
            }
        }
    return p;
}

// Where the map must hold data: alpha above 0 where the picture has alpha,
// otherwise colour other than black.
std::vector<uint8_t> expected_mask(const picture& p, bool alpha)
{
    std::vector<uint8_t> mask;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            bool data = false;
            if (alpha) {
                data = p.at(x, y, p.channels - 1) > 0;
            } else {
                for (int c = 0; c < p.channels; c++) data = data || p.at(x, y, c) > 0;
            }
            mask.push_back(data ? 1 : 0);
        }
    return mask;
}

struct map_case {
    std::string label;
    std::function<bool(const std::string&)> write;
    std::vector<uint8_t> mask;
    int depth;
};

}  // namespace

TEST(MapImage, EveryMapReadsAsTheFrameReaderSeesItWithItsMask)
{
    const picture rgba8 = map_picture(4, 255), rgba16 = map_picture(4, 65535);
    const picture ga8 = map_picture(2, 255), ga16 = map_picture(2, 65535);
    const picture rgb8 = map_picture(3, 255), rgb16 = map_picture(3, 65535);
    std::vector<unsigned char> indices;
    std::vector<uint8_t> palette_mask;
    for (int k = 0; k < W * H; k++) {
        indices.push_back(static_cast<unsigned char>(k % 6));
        palette_mask.push_back(k % 6 != 0);  // entry 0 is the transparent one
    }
    const std::vector<unsigned char> palette = {0,  0,  0,  250, 10,  20,  30, 240, 40,
                                                50, 60, 70, 200, 200, 200, 1,  2,   3};
    const std::vector<map_case> cases = {
        {"RGBA, 8 bits", [&](const std::string& f) { return write_png_file(f, rgba8, 8, false); },
         expected_mask(rgba8, true), 8},
        {"RGBA, 16 bits",
         [&](const std::string& f) { return write_png_file(f, rgba16, 16, false); },
         expected_mask(rgba16, true), 16},
        {"RGBA, 8 bits, interlaced",
         [&](const std::string& f) { return write_png_file(f, rgba8, 8, true); },
         expected_mask(rgba8, true), 8},
        {"grey and alpha, 8 bits",
         [&](const std::string& f) { return write_png_file(f, ga8, 8, false); },
         expected_mask(ga8, true), 8},
        {"grey and alpha, 16 bits, interlaced",
         [&](const std::string& f) { return write_png_file(f, ga16, 16, true); },
         expected_mask(ga16, true), 16},
        {"palette with a transparent entry",
         [&](const std::string& f) {
             return write_palette_png(f, W, H, 4, indices, palette, true);
         },
         palette_mask, 8},
        {"RGB PNG, no alpha",
         [&](const std::string& f) { return write_png_file(f, rgb8, 8, false); },
         expected_mask(rgb8, false), 8},
        {"PPM",
         [&](const std::string& f) {
             write_file(f, pnm_bytes(rgb8, 255));
             return true;
         },
         expected_mask(rgb8, false), 8},
        {"PPM, 16 bits",
         [&](const std::string& f) {
             write_file(f, pnm_bytes(rgb16, 65535));
             return true;
         },
         expected_mask(rgb16, false), 16},
        {"TIFF, 16 bits in tiles",
         [&](const std::string& f) {
             return write_tiff_file(f, rgb16, {16, false, false, tiff_coding::lzw, true});
         },
         expected_mask(rgb16, false), 16},
        {"FITS, BITPIX 8", [&](const std::string& f) { return write_fits_file(f, rgb8, {8}); },
         expected_mask(rgb8, false), 8},
    };
    const std::string dir = make_temp_dir();
    for (const map_case& c : cases) {
        const std::string file = dir + "/map";  // no extension: the content tells
        ASSERT_TRUE(c.write(file)) << c.label;
        std::string error;
        map_image_info info;
        ASSERT_TRUE(read_map_info(file.c_str(), info, error)) << c.label << ": " << error;
        map_raster map;
        ASSERT_TRUE(read_map_image(file.c_str(), map, error)) << c.label << ": " << error;
        frame f;
        ASSERT_TRUE(read_frame(file.c_str(), f, error)) << c.label << ": " << error;
        EXPECT_EQ(info.width, W) << c.label;
        EXPECT_EQ(info.height, H) << c.label;
        EXPECT_EQ(info.depth, c.depth) << c.label;
        EXPECT_EQ(map.width, W) << c.label;
        EXPECT_EQ(map.height, H) << c.label;
        EXPECT_EQ(map.depth, c.depth) << c.label;
        EXPECT_EQ(std::vector<uint8_t>(map.data.begin(), map.data.end()), c.mask) << c.label;
        // The colour as the frame reader gives it, at the map's depth.
        const size_t samples = static_cast<size_t>(W) * H * 3;
        ASSERT_EQ((c.depth == 16 ? map.rgb16.size() : map.rgb8.size()), samples) << c.label;
        size_t differ = 0;
        for (size_t k = 0; k < samples; k++)
            differ +=
                c.depth == 16 ? map.rgb16[k] != f.rgb[k] : map.rgb8[k] != (f.rgb[k] + 128) / 257;
        EXPECT_EQ(differ, 0u) << c.label;
    }
}

TEST(MapImage, AHeaderThatPromisesMoreThanTheFileHoldsIsRefusedFromTheHeader)
{
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/map.ppm";
    write_file(file, "P6\n20000 20000\n255\n" + std::string(200, '\0'));
    map_image_info info;
    std::string error;
    EXPECT_FALSE(read_map_info(file.c_str(), info, error));
    EXPECT_EQ(error, "Input image file " + file + " is truncated.\n");
    map_raster map;
    std::string frame_error;
    frame f;
    EXPECT_FALSE(read_map_image(file.c_str(), map, error));
    EXPECT_FALSE(read_frame(file.c_str(), f, frame_error));
    EXPECT_EQ(error, frame_error);
}
