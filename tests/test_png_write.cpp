#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "png_picture.h"
#include "png_write.h"
#include "run_program.h"

namespace
{

uint32_t get32(const std::string& b, size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The IDAT chunks joined, each chunk's CRC checked; empty when one is wrong.
std::string image_data(const std::string& file, int& idat_chunks)
{
    std::string data;
    idat_chunks = 0;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t n = get32(file, at);
        if (at + 12 + n > file.size()) return "";
        const std::string type = file.substr(at + 4, 4);
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), n + 4);
        if (crc != get32(file, at + 8 + n)) return "";
        if (type == "IDAT") {
            data += file.substr(at + 8, n);
            idat_chunks++;
        }
        at += 12 + n;
    }
    return data;
}

std::string written_png(const std::string& path, int w, int h, int depth, int channels,
                        const std::vector<uint16_t>& samples, int threads)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return "";
    const bool ok = write_png(f, w, h, depth, channels, samples.data(), threads);
    std::fclose(f);
    return ok ? read_file(path) : "";
}

}  // namespace

// Bands deflated apart on threads join into one zlib stream that libpng
// decodes to the very samples written, whatever the number of threads; the
// bytes don't change with it.
TEST(PngWrite, DecodesToTheSamplesWrittenAndTheSameBytesOnAnyNumberOfThreads)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/out.png";
    std::mt19937 gen(26);
    const struct {
        int w, h;
    } sizes[] = {
        {1, 1},     {1, 300}, {300, 1}, {37, 23}, {700, 500},  // 16-bit RGBA: several bands
        {3001, 90},                                            // wide rows, a few to a band
    };
    for (const auto& s : sizes)
        for (int depth : {8, 16})
            for (int channels = 1; channels <= 4; channels++) {
                const std::string what = std::to_string(s.w) + " x " + std::to_string(s.h) + ", " +
                                         std::to_string(depth) + " bits, " +
                                         std::to_string(channels) + " channels";
                // Noise over smooth ramps: every filter difference wraps somewhere.
                std::uniform_int_distribution<int> noise(0, depth == 16 ? 65535 : 255);
                std::vector<uint16_t> samples(static_cast<size_t>(s.w) * s.h * channels);
                for (size_t i = 0; i < samples.size(); i++)
                    samples[i] = static_cast<uint16_t>((i / channels) % 7 == 0 ? noise(gen)
                                                                               : (i * 37) % 251);
                const std::string one = written_png(path, s.w, s.h, depth, channels, samples, 1);
                ASSERT_FALSE(one.empty()) << what;
                for (int threads : {3, 16})
                    EXPECT_EQ(written_png(path, s.w, s.h, depth, channels, samples, threads), one)
                        << what << ", " << threads << " threads";

                const png_picture d = read_png_picture(path);
                ASSERT_TRUE(d.ok) << what;
                EXPECT_EQ(d.width, s.w);
                EXPECT_EQ(d.height, s.h);
                EXPECT_EQ(d.depth, depth);
                EXPECT_EQ(d.channels, channels);
                EXPECT_TRUE(d.samples == samples) << what;

                // One zlib stream, its checksum right and nothing after its end.
                int chunks = 0;
                const std::string z = image_data(one, chunks);
                ASSERT_FALSE(z.empty()) << what << ": a chunk's CRC is wrong";
                std::vector<Bytef> raw((static_cast<size_t>(s.w) * channels * depth / 8 + 1) * s.h);
                uLongf raw_size = raw.size();
                uLong used = z.size();
                EXPECT_EQ(uncompress2(raw.data(), &raw_size,
                                      reinterpret_cast<const Bytef*>(z.data()), &used),
                          Z_OK)
                    << what;
                EXPECT_EQ(used, z.size()) << what;
                EXPECT_EQ(raw_size, raw.size()) << what;
                if (s.w == 700 && depth == 16 && channels == 4) {
                    EXPECT_GT(chunks, 4) << "one band only";
                }
            }
}
