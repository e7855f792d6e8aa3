// libFuzzer target for the whole image reader: any bytes as an input file,
// of whatever format their first bytes name.
//
// The reader must never crash, over-read or take memory the file can't fill;
// a file it refuses gets one line naming it; a file it accepts gives the
// same size to both stores, and the 8-bit store is the frame rounded to 8
// bits (within one step, as the two roundings may part at a half). A PNG
// that says it is made of bands (png_bands.h) reads the same on threads as on
// one, and the same as libpng reads it (the file with that chunk under
// another name, which libpng passes over as it passes over the first).
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "png_bands.h"
#include "read_image.h"

namespace
{

constexpr const char* target = "fuzz_read_image";

char renamed_name[] = "/tmp/fuzz_read_image_renamed.XXXXXX";

void remove_renamed()
{
    unlink(renamed_name);
}

// The file the input with its band chunks renamed goes to, made once and
// removed at exit.
const std::string& renamed_path()
{
    static const std::string path = [] {
        const int fd = mkstemp(renamed_name);
        if (fd < 0) fuzz_fail(target, "no temporary file");
        close(fd);
        std::atexit(remove_renamed);
        return std::string(renamed_name);
    }();
    return path;
}

void write_renamed(const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(renamed_path().c_str(), "wb");
    if (f == nullptr) fuzz_fail(target, "cannot write the input file");
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        fuzz_fail(target, "cannot write the input file");
    std::fclose(f);
}

uint32_t get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The PNG with its band chunks renamed (their checksums made anew where they
// held); empty when it has none or is no PNG.
std::vector<uint8_t> band_chunk_renamed(const uint8_t* data, size_t size)
{
    // Only a PNG has chunks: the same four bytes in a TIFF's samples are samples.
    static constexpr uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return {};
    std::vector<uint8_t> out(data, data + size);
    bool found = false;
    for (size_t at = 8; size >= 12 && at <= size - 12;) {
        const uint32_t length = get32(data + at);
        if (length > size - 12 - at) break;
        uint8_t* type = out.data() + at + 4;
        if (std::memcmp(type, png_bands_chunk, 4) == 0) {
            const bool held = crc32(0, type, length + 4) == get32(type + 4 + length);
            type[2] = 'X';
            if (held) {
                const uLong crc = crc32(0, type, length + 4);
                for (int k = 0; k < 4; k++)
                    type[4 + length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
            }
            found = true;
        }
        at += 12 + static_cast<size_t>(length);
    }
    if (!found) out.clear();
    return out;
}

struct decoded_result {
    bool ok = false;
    std::string error;
    decoded_image d;
};

decoded_result decode(const std::string& path, int threads)
{
    decoded_result r;
    decode_request request;
    request.keep_alpha = true;
    request.threads = threads;
    r.ok = decode_image(path.c_str(), r.d, request, r.error);
    return r;
}

// The same outcome, b's message naming b's file where a's names a's.
bool same(const decoded_result& a, const std::string& a_path, const decoded_result& b,
          const std::string& b_path)
{
    std::string error = b.error;
    const size_t at = error.find(b_path);
    if (at != std::string::npos) error.replace(at, b_path.size(), a_path);
    return a.ok == b.ok && a.error == error && a.d.width == b.d.width && a.d.height == b.d.height &&
           a.d.channels == b.d.channels && a.d.alpha == b.d.alpha && a.d.type == b.d.type &&
           a.d.max == b.d.max && a.d.u8 == b.d.u8 && a.d.u16 == b.d.u16;
}

// A PNG of bands against itself on threads and against libpng.
void check_bands(const std::string& path, const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> renamed = band_chunk_renamed(data, size);
    if (renamed.empty()) return;
    const decoded_result one = decode(path, 1);
    if (!same(one, path, decode(path, 3), path))
        fuzz_fail(target, "bands read otherwise on threads");
    write_renamed(renamed);
    if (!same(one, path, decode(renamed_path(), 1), renamed_path()))
        fuzz_fail(target, "bands read otherwise than libpng reads them");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = write_fuzz_input(target, data, size);
    check_bands(path, data, size);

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
