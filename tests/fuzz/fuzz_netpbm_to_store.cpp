// libFuzzer target for the image reader: any bytes as an input file.
//
// The reader must never crash, over-read or allocate more than the file can
// fill; whatever it accepts must come out as the nearest 0...255 value of
// each sample, a sample above maxval counting as maxval.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "netpbm_to_store.h"

namespace
{

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_netpbm_to_store: %s\n", what);
    std::abort();
}

// The sample as the image means it, rounded to nearest in exact integers.
unsigned expected_sample(unsigned v, unsigned maxval)
{
    if (v > maxval) v = maxval;
    return static_cast<unsigned>((2ull * v * 255 + maxval) / (2ull * maxval));
}

// Checks every output sample against the raster bytes that follow the header.
void check_raster(const uint8_t* raster, const ppm_header& h, const rgb_image& img)
{
    const size_t bytes = h.maxval > 255 ? 2 : 1;
    const size_t pixels = static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
    const unsigned char* out = rgb_raster(img);
    for (size_t p = 0; p < pixels; p++) {
        for (int c = 0; c < 3; c++) {
            const size_t s = h.channels == 3 ? p * 3 + c : p;
            const uint8_t* in = raster + s * bytes;
            const unsigned v = bytes == 2 ? (in[0] << 8 | in[1]) : in[0];
            if (out[p * 3 + c] != expected_sample(v, static_cast<unsigned>(h.maxval)))
                fail("sample read wrongly");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;  // fmemopen needs a buffer; the empty file has its own test
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (f == nullptr) return 0;

    ppm_header h;
    ppm_status status = read_ppm_header(f, h);
    if (status == ppm_status::ok) {
        if (h.width < 1 || h.height < 1 || h.maxval < 1 || h.maxval > 65535 ||
            (h.channels != 1 && h.channels != 3))
            fail("header accepted out of range");
        status = check_ppm_length(f, h);
    }
    if (status == ppm_status::ok) {
        const long start = std::ftell(f);
        const size_t need = static_cast<size_t>(h.width) * static_cast<size_t>(h.height) *
                            static_cast<size_t>(h.channels) * (h.maxval > 255 ? 2 : 1);
        if (start < 0 || static_cast<size_t>(start) > size || size - start < need)
            fail("length check passed a short raster");
        rgb_image img = make_rgb_image(h.width, h.height);
        if (!img) fail("store for a raster that fits in the input not allocated");
        if (read_ppm_raster(f, h, img) != ppm_status::ok)
            fail("raster read failed after length check");
        check_raster(data + start, h, img);
    }
    std::fclose(f);
    return 0;
}
