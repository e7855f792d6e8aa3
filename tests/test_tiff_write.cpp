// The TIFF writer: what libtiff reads back through the frame reader is what
// was written, at both depths, grey and colour, in one strip and in many,
// and a pipe takes the file as a regular file does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame.h"
#include "read_image.h"
#include "run_program.h"
#include "tiff_write.h"

namespace
{

struct tiff_case {
    int width, height, depth, channels;
};

TEST(TiffWrite, TheFrameReaderGetsBackEverySample)
{
    const std::string dir = make_temp_dir();
    // One strip; many strips with a short last one; a row wider than a strip.
    const tiff_case cases[] = {
        {5, 3, 8, 1}, {7, 4, 16, 3}, {301, 257, 16, 3}, {211, 190, 8, 3}, {40000, 3, 16, 1}};
    for (const tiff_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " depth " +
                     std::to_string(c.depth) + " channels " + std::to_string(c.channels));
        const size_t n = static_cast<size_t>(c.width) * c.height * c.channels;
        std::vector<uint16_t> samples(n);
        const uint32_t top = c.depth == 16 ? 65535 : 255;
        for (size_t k = 0; k < n; k++)
            samples[k] = static_cast<uint16_t>((k * 7919 + k / 3) % (top + 1));
        const std::string path = dir + "/t.tif";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(write_tiff(f, c.width, c.height, c.depth, c.channels, samples.data()));
        ASSERT_EQ(std::fclose(f), 0);
        frame back;
        std::string error;
        ASSERT_TRUE(read_frame(path.c_str(), back, error)) << error;
        ASSERT_EQ(back.width, c.width);
        ASSERT_EQ(back.height, c.height);
        EXPECT_EQ(back.depth, c.depth);
        size_t wrong = 0;
        for (size_t p = 0; p < static_cast<size_t>(c.width) * c.height; p++)
            for (int ch = 0; ch < 3; ch++) {
                const uint16_t v = samples[p * c.channels + (c.channels == 3 ? ch : 0)];
                const uint16_t expected = c.depth == 16 ? v : static_cast<uint16_t>(v * 257);
                wrong += back.rgb[p * 3 + ch] != expected;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(TiffWrite, GoesThroughAPipeFrontToBack)
{
    const std::string dir = make_temp_dir();
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint16_t> samples(64 * 48 * 3);
    for (size_t k = 0; k < samples.size(); k++) samples[k] = static_cast<uint16_t>(k * 37);
    // cat copies the pipe into a file while the writer fills it; a writer
    // that seeks fails on the pipe.
    const started_program cat =
        start_program("/bin/sh", {"-c", "cat " + fifo + " > " + dir + "/copy.tif"});
    std::FILE* f = std::fopen(fifo.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(write_tiff(f, 64, 48, 16, 3, samples.data()));
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(wait_for_program(cat).status, 0);
    frame back;
    std::string error;
    ASSERT_TRUE(read_frame((dir + "/copy.tif").c_str(), back, error)) << error;
    EXPECT_EQ(std::vector<uint16_t>(back.rgb.begin(), back.rgb.end()), samples);
}

TEST(TiffWrite, RefusesWhatATiffCannotHold)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const uint16_t one[3] = {0, 0, 0};
    EXPECT_FALSE(write_tiff(f, 0, 1, 16, 3, one));
    EXPECT_FALSE(write_tiff(f, 1, 1, 12, 3, one));
    EXPECT_FALSE(write_tiff(f, 1, 1, 16, 4, one));
    // More than 4 GiB of samples: refused before anything is read.
    EXPECT_FALSE(write_tiff(f, 60000, 60000, 16, 3, one));
    std::fclose(f);
}

}  // namespace
