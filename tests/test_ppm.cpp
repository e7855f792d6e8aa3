#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fixtures.h"
#include "netpbm_to_store.h"
#include "ppm_write.h"
#include "run_program.h"

namespace
{

struct read_result {
    ppm_status status;
    ppm_header header;
    std::vector<unsigned char> raster;
};

read_result read_bytes(const std::string& bytes)
{
    const std::string path = make_temp_dir() + "/in.ppm";
    write_file(path, bytes);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    read_result r{};
    r.status = read_ppm_header(f, r.header);
    if (r.status == ppm_status::ok) r.status = check_ppm_length(f, r.header);
    if (r.status == ppm_status::ok) {
        rgb_image img = make_rgb_image(r.header.width, r.header.height);
        r.status = read_ppm_raster(f, r.header, img);
        const unsigned char* p = rgb_raster(img);
        r.raster.assign(p, p + 3 * r.header.width * r.header.height);
    }
    std::fclose(f);
    return r;
}

const std::string pixels = "\x01\x02\x03\x04\x05\x06";  // two pixels

}  // namespace

TEST(PpmReader, ReadsEveryWellFormedHeaderLayoutTheSame)
{
    const std::string headers[] = {
        "P6\n2 1\n255\n",
        "P6\n# one\n# two\n2 1\n255\n",
        "P6\n   2 1\n255\n",
        "P6\r\n2 1\r\n255\r\n",
        "P6 2 1 255\n",
        "P6\n2 1\n# comment after the size line\n255\n",
        "P6\n#" + std::string(300, 'c') + "\n2 1\n255\n",
        "P6\n2\n1\n255 ",
        "P6\t2\t1#c\n255\n",
    };
    for (const auto& h : headers) {
        const read_result r = read_bytes(h + pixels + "trailing bytes");
        ASSERT_EQ(r.status, ppm_status::ok) << h;
        EXPECT_EQ(r.header.width, 2);
        EXPECT_EQ(r.header.height, 1);
        EXPECT_EQ(std::string(r.raster.begin(), r.raster.end()), pixels) << h;
    }
}

TEST(PpmReader, ScalesGreyAndSixteenBitSamples)
{
    // P5: grey to three equal channels.
    read_result r = read_bytes(std::string("P5\n2 1\n255\n") + "\x10\xf0");
    ASSERT_EQ(r.status, ppm_status::ok);
    EXPECT_EQ(r.raster, (std::vector<unsigned char>{0x10, 0x10, 0x10, 0xf0, 0xf0, 0xf0}));

    // 16 bits, most significant byte first: v * 257 gives v back.
    r = read_bytes(std::string("P6\n1 1\n65535\n") + std::string("\x01\x01\xff\xff\x00\x00", 6));
    ASSERT_EQ(r.status, ppm_status::ok);
    EXPECT_EQ(r.raster, (std::vector<unsigned char>{1, 255, 0}));

    // Other maxvals scale with rounding: maxval 1000, 500 -> (500*255+500)/1000 = 128.
    r = read_bytes(std::string("P5\n3 1\n1000\n") + std::string("\x01\xf4\x03\xe8\x00\x02", 6));
    ASSERT_EQ(r.status, ppm_status::ok);
    EXPECT_EQ(r.raster, (std::vector<unsigned char>{128, 128, 128, 255, 255, 255, 1, 1, 1}));

    // maxval 1: bitmap-like data.
    r = read_bytes(std::string("P6\n1 1\n1\n") + std::string("\x00\x01\x01", 3));
    ASSERT_EQ(r.status, ppm_status::ok);
    EXPECT_EQ(r.raster, (std::vector<unsigned char>{0, 255, 255}));
}

TEST(PpmReader, RejectsWhatItCannotReadCorrectly)
{
    struct {
        std::string bytes;
        ppm_status status;
    } cases[] = {
        {"", ppm_status::not_netpbm},
        {"P3\n2 1\n255\n1 2 3 4 5 6\n", ppm_status::not_netpbm},
        {"P2\n2 1\n255\n1 2\n", ppm_status::not_netpbm},
        {"hello world\n", ppm_status::not_netpbm},
        {"P6", ppm_status::invalid_header},
        {"P6\n", ppm_status::invalid_header},
        {"P62 1\n255\n", ppm_status::invalid_header},
        {"P6\n-2 1\n255\n", ppm_status::invalid_header},
        {"P6\n0 1\n255\n", ppm_status::invalid_header},
        {"P6\n2 0\n255\n", ppm_status::invalid_header},
        {"P6\nab 1\n255\n", ppm_status::invalid_header},
        {"P6\n2x1\n255\n", ppm_status::invalid_header},
        {"P6\n2 1\n0\n", ppm_status::invalid_header},
        {"P6\n2 1\n70000\n", ppm_status::invalid_header},
        {"P6\n2 1\n", ppm_status::invalid_header},
        {"P6\n2 1\n255", ppm_status::invalid_header},
        {"P6\n2 1\n255#c\n", ppm_status::invalid_header},
        {"P6\n# comment without end", ppm_status::invalid_header},
        {"P6\n99999999999 1\n255\n", ppm_status::invalid_header},
        {"P6\n2 1\n255\n" + pixels.substr(0, 5), ppm_status::truncated},
        {"P6\n2 1\n255\n", ppm_status::truncated},
        {"P6\n2 1\n65535\n" + pixels, ppm_status::truncated},  // 8-bit data, 16-bit header
        {"P6\n100000 100000\n255\n" + pixels, ppm_status::truncated},
        {"P6\n2147483647 2147483647\n255\n" + pixels, ppm_status::truncated},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_bytes(c.bytes).status, c.status) << c.bytes.substr(0, 40);
    }
}

TEST(PpmWriter, WritesTheMapHeaderAndRasterExactly)
{
    rgb_image map = store_from_raster(2, 1, {1, 2, 3, 4, 5, 6});
    const std::string path = make_temp_dir() + "/map.ppm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(write_ppm(f, map));
    std::fclose(f);
    EXPECT_EQ(read_file(path),
              "P6\n# map image created by Velmora\n2 1\n255\n\x01\x02\x03\x04\x05\x06");
}

// The one Netpbm writer for samples of any depth: exact bytes, most
// significant first, alpha left out, the same header as the classic map's.
TEST(PpmWriter, WritesSamplesOfEitherDepthAndLeavesAlphaOut)
{
    using namespace std::string_literals;
    struct row {
        int depth, channels;
        std::vector<uint16_t> samples;  // two pixels
        std::string bytes;
    } rows[] = {
        {8,
         3,
         {1, 2, 3, 4, 5, 255},
         "P6\n# map image created by Velmora\n2 1\n255\n\x01\x02\x03\x04\x05\xff"s},
        {8,
         4,
         {1, 2, 3, 255, 0, 0, 0, 0},
         "P6\n# map image created by Velmora\n2 1\n255\n\x01\x02\x03\0\0\0"s},
        {8, 1, {7, 200}, "P5\n# map image created by Velmora\n2 1\n255\n\x07\xc8"s},
        {16,
         3,
         {0x0102, 0x0304, 0x0506, 0xffff, 0, 0x8000},
         "P6\n# map image created by Velmora\n2 "
         "1\n65535\n\x01\x02\x03\x04\x05\x06\xff\xff\0\0\x80\0"s},
        {16,
         4,
         {0x0102, 0x0304, 0x0506, 65535, 9, 8, 7, 65535},
         "P6\n# map image created by Velmora\n2 "
         "1\n65535\n\x01\x02\x03\x04\x05\x06\0\x09\0\x08\0\x07"s},
    };
    for (const row& r : rows) {
        const std::string path = make_temp_dir() + "/map.ppm";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(write_netpbm(f, 2, 1, r.depth, r.channels, r.samples.data()));
        std::fclose(f);
        EXPECT_EQ(read_file(path), r.bytes) << r.depth << " bits, " << r.channels << " channels";
    }
}

TEST(PpmWriter, ReportsAFullDevice)
{
    std::FILE* f = std::fopen("/dev/full", "wb");
    if (f == nullptr) GTEST_SKIP() << "no /dev/full";
    rgb_image map = make_rgb_image(64, 64);
    const bool ok = write_ppm(f, map);
    const bool closed = std::fclose(f) == 0;
    EXPECT_FALSE(ok && closed);
}
