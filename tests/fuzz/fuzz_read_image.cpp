// libFuzzer target for the whole image reader: any bytes as an input file,
// of whatever format their first bytes name.
//
// The reader must never crash, over-read or take memory the file can't fill;
// a file it refuses gets one line naming it; a file it accepts gives the
// same size to both stores, and the 8-bit store is the frame rounded to 8
// bits (within one step, as the two roundings may part at a half).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "read_image.h"

namespace
{

constexpr const char* target = "fuzz_read_image";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = write_fuzz_input(target, data, size);

    rgb_image img;
    std::string rgb_error;
    const bool rgb_ok = read_rgb8(path.c_str(), img, rgb_error);
    check_refusal(target, rgb_ok, rgb_error, path);
    frame full;
    std::string frame_error;
    const bool frame_ok = read_frame(path.c_str(), full, frame_error);
    check_refusal(target, frame_ok, frame_error, path);
    if (rgb_ok != frame_ok) fuzz_fail(target, "one store read, the other refused");
    if (!rgb_ok) return 0;

    if (img.width != full.width || img.height != full.height)
        fuzz_fail(target, "stores of different sizes");
    const uint64_t pixels = static_cast<uint64_t>(img.width) * img.height;
    if (pixels == 0 || pixels > max_pixels) fuzz_fail(target, "size out of range");
    if (full.rgb.size() != pixels * 3) fuzz_fail(target, "frame of the wrong length");
    if (full.depth != 8 && full.depth != 16) fuzz_fail(target, "depth neither 8 nor 16");
    const unsigned char* rgb = rgb_raster(img);
    for (size_t i = 0; i < full.rgb.size(); i++) {
        const int rounded = (full.rgb[i] + 128) / 257;
        if (std::abs(rgb[i] - rounded) > 1) fuzz_fail(target, "8-bit store far from the frame");
    }
    return 0;
}
