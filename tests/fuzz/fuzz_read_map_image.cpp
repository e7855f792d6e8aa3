// libFuzzer target for the map reader: any bytes as a map file, of whatever
// format their first bytes name.
//
// The reader must never crash, over-read or take memory the file can't fill;
// a map it refuses gets one line naming it; a map it reads has the size and
// depth its header alone gave, a mask of 0 and 1, and the colour the frame
// reader gives the same file (at 8 bits rounded from it); where the file
// has no alpha, its mask is where that colour is not black.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "map_record_text.h"
#include "read_image.h"
#include "read_map_image.h"

namespace
{

constexpr const char* target = "fuzz_read_map_image";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = write_fuzz_input(target, data, size);

    // The record a map carries, read from its header alone: any bytes give
    // one of the statuses, and a record found is within its bound.
    std::string record;
    const record_text_status rs = read_map_record_text(path.c_str(), record);
    if (rs == record_text_status::found ? record.size() > max_record_bytes : !record.empty())
        fuzz_fail(target, "record text out of bounds");

    map_image_info info;
    std::string info_error;
    const bool info_ok = read_map_info(path.c_str(), info, info_error);
    check_refusal(target, info_ok, info_error, path);
    map_raster map;
    std::string map_error;
    const bool map_ok = read_map_image(path.c_str(), map, map_error);
    check_refusal(target, map_ok, map_error, path);
    if (!map_ok) return 0;
    if (!info_ok) fuzz_fail(target, "the map read, its header alone refused");
    if (info.width != map.width || info.height != map.height || info.depth != map.depth)
        fuzz_fail(target, "header and map disagree on size or depth");

    const uint64_t pixels = static_cast<uint64_t>(map.width) * map.height;
    if (pixels == 0 || pixels > max_pixels) fuzz_fail(target, "size out of range");
    if (map.depth != 8 && map.depth != 16) fuzz_fail(target, "depth neither 8 nor 16");
    if (map.data.size() != pixels) fuzz_fail(target, "mask of the wrong length");
    if ((map.depth == 16 ? map.rgb16.size() : map.rgb8.size()) != pixels * 3)
        fuzz_fail(target, "samples of the wrong length");
    for (const uint8_t m : map.data)
        if (m > 1) fuzz_fail(target, "mask neither 0 nor 1");

    frame full;
    std::string frame_error;
    if (!read_frame(path.c_str(), full, frame_error)) return 0;
    if (full.width != map.width || full.height != map.height)
        fuzz_fail(target, "frame of another size");
    decode_request alpha_only;
    alpha_only.keep_alpha = true;
    alpha_only.header_only = true;
    decoded_image layout;
    std::string layout_error;
    if (!decode_image(path.c_str(), layout, alpha_only, layout_error))
        fuzz_fail(target, "header read once only");
    for (size_t k = 0; k < pixels * 3; k++) {
        const uint16_t want = full.rgb[k];
        const bool same =
            map.depth == 16 ? map.rgb16[k] == want : map.rgb8[k] == (want + 128) / 257;
        if (!same) fuzz_fail(target, "colour differs from the frame reader's");
    }
    if (!layout.alpha)
        for (size_t p = 0; p < pixels; p++) {
            const bool colour = (full.rgb[3 * p] | full.rgb[3 * p + 1] | full.rgb[3 * p + 2]) != 0;
            if (map.data[p] != (colour ? 1 : 0))
                fuzz_fail(target, "mask of a map without alpha is not its colour");
        }
    return 0;
}
