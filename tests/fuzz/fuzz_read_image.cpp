// libFuzzer target for the whole image reader: any bytes as an input file,
// of whatever format their first bytes name.
//
// The reader must never crash, over-read or take memory the file can't fill;
// a file it refuses gets one line naming it; a file it accepts gives the
// same size to both stores, and the 8-bit store is the frame rounded to 8
// bits (within one step, as the two roundings may part at a half).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "read_image.h"

namespace
{

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_read_image: %s\n", what);
    std::abort();
}

char input_name[] = "/tmp/fuzz_read_image.XXXXXX";

void remove_input()
{
    unlink(input_name);
}

// The file every input is written to, made once and removed at exit.
const std::string& input_path()
{
    static const std::string path = [] {
        const int fd = mkstemp(input_name);
        if (fd < 0) fail("no temporary file");
        close(fd);
        std::atexit(remove_input);
        return std::string(input_name);
    }();
    return path;
}

void check_error(bool ok, const std::string& error, const std::string& path)
{
    if (ok) return;
    if (error == "Memory allocation failed.\n") return;
    if (error.empty() || error.back() != '\n' || error.find('\n') != error.size() - 1)
        fail("refusal is not one line");
    if (error.find(path) == std::string::npos) fail("refusal does not name the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = input_path();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fail("cannot write the input file");
    if (size > 0 && std::fwrite(data, 1, size, f) != size) fail("cannot write the input file");
    std::fclose(f);

    rgb_image img;
    std::string rgb_error;
    const bool rgb_ok = read_rgb8(path.c_str(), img, rgb_error);
    check_error(rgb_ok, rgb_error, path);
    frame full;
    std::string frame_error;
    const bool frame_ok = read_frame(path.c_str(), full, frame_error);
    check_error(frame_ok, frame_error, path);
    if (rgb_ok != frame_ok) fail("one store read, the other refused");
    if (!rgb_ok) return 0;

    if (img.width != full.width || img.height != full.height) fail("stores of different sizes");
    const uint64_t pixels = static_cast<uint64_t>(img.width) * img.height;
    if (pixels == 0 || pixels > max_pixels) fail("size out of range");
    if (full.rgb.size() != pixels * 3) fail("frame of the wrong length");
    if (full.depth != 8 && full.depth != 16) fail("depth neither 8 nor 16");
    const unsigned char* rgb = rgb_raster(img);
    for (size_t i = 0; i < full.rgb.size(); i++) {
        const int rounded = (full.rgb[i] + 128) / 257;
        if (std::abs(rgb[i] - rounded) > 1) fail("8-bit store far from the frame");
    }
    return 0;
}
