// The samples of an image file as its decoder hands them over: the file's own
// sample type and range, before they become a frame or an 8-bit store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster_memory.h"

// Integer samples are 0...max (max = 2^bits - 1 for PNG and TIFF, the FITS
// range for FITS). Real samples (TIFF float, FITS floating point or scaled
// data) are kept as doubles; NaN stands for no value.
enum class sample_type { u8, u16, u32, real };

struct decoded_image {
    int width = 0;
    int height = 0;
    int channels = 0;    // 1 grey or 3 red, green, blue; interleaved, rows top-down
    bool alpha = false;  // each pixel's colour followed by its alpha (PNG, when asked)
    sample_type type = sample_type::u8;
    uint64_t max = 255;         // for integer samples: the value that is white
    raster_vector<uint8_t> u8;  // the raster's samples: resized, then written
    raster_vector<uint16_t> u16;
    std::vector<uint32_t> u32;
    std::vector<double> real;
    std::string date_obs;
    double exptime = -1;
};

// Why a decoder gave up. The PPM kinds keep the Netpbm reader's own messages.
enum class decode_failure {
    none,
    unknown_format,
    damaged,
    unsupported,
    ppm_not_binary,
    ppm_invalid_header,
    ppm_truncated,
    no_memory,
    not_seekable,  // a format other than Netpbm from a pipe or device
    no_codec,      // the format's codec library can't be loaded
};

struct decode_result {
    decode_failure failure = decode_failure::none;
    std::string reason;  // plain words, no full stop, for damaged and unsupported
};

inline decode_result decoded_ok()
{
    return {};
}
// A codec library's message as part of one line: control characters become
// spaces, a closing full stop and spaces go (the line adds its own).
inline std::string one_line(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "unreadable data" : text;
}

inline decode_result damaged(std::string reason)
{
    return {decode_failure::damaged, one_line(std::move(reason))};
}
inline decode_result unsupported(std::string reason)
{
    return {decode_failure::unsupported, one_line(std::move(reason))};
}

// Told the image size once the header is known to be good, before the
// samples are read (the programs print it then).
using size_notice = std::function<void(int width, int height)>;

// Takes integer samples in runs of whole rows, top-down, instead of the
// decoded image keeping them: `begin` once the layout (size, channels, type,
// max) is set, false when its store can't be had; then `rows` for each run.
// Decoders that read rows in order offer it; elsewhere they keep the samples.
// A sink that takes the runs in any order and from several threads at once
// (`any_order`) is handed them so by a decoder that reads bands at once.
struct row_sink {
    std::function<bool(const decoded_image& layout)> begin;
    std::function<void(int y0, int rows, const void* samples)> rows;
    bool any_order = false;
};

// What a reader asks of a decoder besides the samples.
struct decode_request {
    size_notice notice;              // told the size once the header is good
    const row_sink* sink = nullptr;  // takes the rows where the decoder can hand them over
    bool keep_alpha = false;         // PNG: alpha (or a transparent colour) kept as alpha
    bool header_only = false;        // the layout alone, checked like the whole file: no samples
    int threads = 1;                 // PNG files of bands (png_bands.h): inflated on this many
};

// Samples a pixel in the decoded rows: its colour and its alpha.
inline int samples_per_pixel(const decoded_image& d)
{
    return d.channels + (d.alpha ? 1 : 0);
}

// The decoded samples as they are held, whatever their type.
inline const void* samples_of(const decoded_image& d)
{
    switch (d.type) {
        case sample_type::u8:
            return d.u8.data();
        case sample_type::u16:
            return d.u16.data();
        case sample_type::u32:
            return d.u32.data();
        case sample_type::real:
            break;
    }
    return d.real.data();
}

// The bytes one sample of this type takes in the decoded rows.
inline size_t bytes_per_sample(sample_type t)
{
    switch (t) {
        case sample_type::u8:
            return 1;
        case sample_type::u16:
            return 2;
        case sample_type::u32:
            return 4;
        case sample_type::real:
            break;
    }
    return sizeof(double);
}

// The depth of the frame and map made of these samples: 8 for integer
// samples of 8 bits or fewer, else 16.
inline int depth_of(const decoded_image& d)
{
    return d.type != sample_type::real && d.max <= 255 ? 8 : 16;
}

// The most pixels a header may declare, in any format, frame or map; beyond
// it the header is taken for a forged one, whatever the file holds. 2^27
// pixels are a frame of 11585 x 11585, twice the largest planetary camera,
// and 768 MiB as a 16-bit frame.
inline constexpr uint64_t max_pixels = uint64_t{1} << 27;

// The coded bytes of a file whose length is not known ahead (a pipe): the
// size check then has only max_pixels to go by, and the samples are kept as
// they arrive.
inline constexpr uint64_t unknown_length = UINT64_MAX;

// Refuses a size whose decoded bytes exceed `expansion` times the
// `available` bytes of coded data (the most the file's coding can expand, 1
// for raw samples) as a truncated file, and one above max_pixels as a layout
// this reader doesn't take: checked before any memory is taken for the
// samples.
inline decode_result check_size(uint64_t width, uint64_t height, uint64_t bytes_per_pixel,
                                uint64_t available, uint64_t expansion)
{
    if (width == 0 || height == 0) return damaged("no pixels");
    // Each side is at most 2^32 - 1: the product fits, and so does the
    // product with the bytes of a pixel as long as it is below 2^64 / 48.
    const uint64_t pixels = width * height;
    const uint64_t least_coded = pixels > (uint64_t{1} << 58)
                                     ? pixels
                                     : (pixels * bytes_per_pixel + expansion - 1) / expansion;
    if (least_coded > available) return damaged("truncated");
    if (width > max_pixels || height > max_pixels || pixels > max_pixels)
        return unsupported(std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, more than " + std::to_string(max_pixels));
    return decoded_ok();
}
