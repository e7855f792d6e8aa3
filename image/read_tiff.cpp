// TIFF files through libtiff: the first image, 8, 16 or 32-bit unsigned or
// 32-bit float samples, grey or RGB, contiguous or planar, strips or tiles,
// every compression libtiff decodes.
#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "decoders.h"

namespace
{

// The most a compression can expand its coded bytes: LZW codes strings of
// up to 4096 bytes in 12 bits, deflate at most about 1032 times, PackBits
// 128; the other codings (ZSTD, LZMA, ...) get a generous bound.
uint64_t expansion_of(uint16_t compression)
{
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 128;
        case COMPRESSION_LZW:
            return 4096;
        case COMPRESSION_DEFLATE:
        case COMPRESSION_ADOBE_DEFLATE:
            return 1100;
        default:
            return 65536;
    }
}

// libtiff's messages, kept instead of printed.
struct tiff_messages {
    std::string error;
};

int keep_error(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* m = static_cast<tiff_messages*>(user);
    if (m->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        m->error = text;
    }
    return 1;
}

int drop_warning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

decode_result tiff_failure(const tiff_messages& m)
{
    const std::string& e = m.error;
    // libtiff's words for memory it could not have.
    if (e.find("memory") != std::string::npos || e.find("Memory") != std::string::npos ||
        e.find("No space for") != std::string::npos)
        return {decode_failure::no_memory, ""};
    if (e.empty() || e.find("Read error") != std::string::npos ||
        e.find("Not enough data") != std::string::npos ||
        e.find("premature") != std::string::npos || e.find("past end") != std::string::npos ||
        e.find("Cannot read") != std::string::npos || e.find("Can not read") != std::string::npos)
        return damaged("truncated");
    return damaged(e);
}

struct tiff_layout {
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 8, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
};

tiff_layout layout_of(TIFF* tif)
{
    tiff_layout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    return l;
}

decode_result check_layout(TIFF* tif, const tiff_layout& l)
{
    if (l.samples != 1 && l.samples != 3)
        return unsupported(std::to_string(l.samples) + " samples per pixel");
    if (l.photometric == PHOTOMETRIC_PALETTE) return unsupported("palette colour");
    if (l.samples == 3 && l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    else if (l.samples == 3 && l.photometric != PHOTOMETRIC_RGB)
        return unsupported("colour space other than RGB");
    else if (l.samples == 1 && l.photometric != PHOTOMETRIC_MINISBLACK &&
             l.photometric != PHOTOMETRIC_MINISWHITE)
        return unsupported("grey samples that are not brightness");
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        if (l.bits != 32) return unsupported(std::to_string(l.bits) + "-bit floating point");
    } else if (l.format == SAMPLEFORMAT_UINT) {
        if (l.bits != 8 && l.bits != 16 && l.bits != 32)
            return unsupported(std::to_string(l.bits) + " bits per sample");
    } else {
        return unsupported("signed or complex samples");
    }
    return decoded_ok();
}

uint64_t file_size(const char* path)
{
    struct stat st {
    };
    return stat(path, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// One block (strip or tile) of `bytes_per_sample` samples decoded into `block`,
// `per_pixel` samples a pixel, copied to the rectangle at (x0, y0) of the
// plane or planes it holds; `first` is its first channel.
struct block_target {
    unsigned char* image;  // interleaved, `channels` samples a pixel
    uint32_t width, height;
    int channels;
    size_t sample_bytes;
};

void copy_block(const block_target& t, const unsigned char* block, uint32_t block_width,
                uint32_t block_height, uint32_t x0, uint32_t y0, int first, int per_pixel)
{
    const uint32_t w = std::min(block_width, t.width - x0);
    const uint32_t h = std::min(block_height, t.height - y0);
    const size_t s = t.sample_bytes;
    for (uint32_t y = 0; y < h; y++) {
        const unsigned char* in = block + static_cast<size_t>(y) * block_width * per_pixel * s;
        unsigned char* out =
            t.image + ((static_cast<size_t>(y0) + y) * t.width + x0) * t.channels * s + first * s;
        if (per_pixel == t.channels) {
            std::memcpy(out, in, static_cast<size_t>(w) * per_pixel * s);
        } else {
            for (uint32_t x = 0; x < w; x++)
                std::memcpy(out + static_cast<size_t>(x) * t.channels * s, in + x * s, s);
        }
    }
}

bool read_strips(TIFF* tif, const tiff_layout& l, const block_target& t)
{
    uint32_t rows_per_strip = l.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    if (rows_per_strip == 0 || rows_per_strip > l.height) rows_per_strip = l.height;
    const int planes = l.planar == PLANARCONFIG_SEPARATE ? t.channels : 1;
    const int per_pixel = t.channels / planes;
    const size_t row_bytes = static_cast<size_t>(l.width) * per_pixel * t.sample_bytes;
    const uint32_t strips_per_plane = (l.height + rows_per_strip - 1) / rows_per_strip;
    std::vector<unsigned char> block;
    for (int p = 0; p < planes; p++) {
        for (uint32_t s = 0; s < strips_per_plane; s++) {
            const uint32_t y0 = s * rows_per_strip;
            const uint32_t rows = std::min(rows_per_strip, l.height - y0);
            const tmsize_t want = static_cast<tmsize_t>(row_bytes * rows);
            const uint32_t strip = p * strips_per_plane + s;
            if (planes == 1) {
                // Contiguous samples decode straight into their place.
                unsigned char* out = t.image + static_cast<size_t>(y0) * row_bytes;
                if (TIFFReadEncodedStrip(tif, strip, out, want) != want) return false;
            } else {
                block.resize(static_cast<size_t>(want));
                if (TIFFReadEncodedStrip(tif, strip, block.data(), want) != want) return false;
                copy_block(t, block.data(), l.width, rows, 0, y0, p, 1);
            }
        }
    }
    return true;
}

bool read_tiles(TIFF* tif, const tiff_layout& l, const block_target& t)
{
    uint32_t tile_width = 0, tile_height = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_height);
    if (tile_width == 0 || tile_height == 0) return false;
    const int planes = l.planar == PLANARCONFIG_SEPARATE ? t.channels : 1;
    const int per_pixel = t.channels / planes;
    const tmsize_t size = TIFFTileSize(tif);
    if (size <= 0 || static_cast<uint64_t>(size) != static_cast<uint64_t>(tile_width) *
                                                        tile_height * per_pixel * t.sample_bytes)
        return false;
    std::vector<unsigned char> block(static_cast<size_t>(size));
    for (int p = 0; p < planes; p++) {
        for (uint32_t y0 = 0; y0 < l.height; y0 += tile_height) {
            for (uint32_t x0 = 0; x0 < l.width; x0 += tile_width) {
                const uint32_t tile = TIFFComputeTile(tif, x0, y0, 0, static_cast<uint16_t>(p));
                if (TIFFReadEncodedTile(tif, tile, block.data(), size) != size) return false;
                copy_block(t, block.data(), tile_width, tile_height, x0, y0, p, per_pixel);
            }
        }
    }
    return true;
}

// Contiguous strips handed to the sink one by one through a strip buffer.
bool stream_strips(TIFF* tif, const tiff_layout& l, size_t sample_bytes, const row_sink& sink)
{
    uint32_t rows_per_strip = l.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    if (rows_per_strip == 0 || rows_per_strip > l.height) rows_per_strip = l.height;
    const size_t row_bytes = static_cast<size_t>(l.width) * l.samples * sample_bytes;
    std::vector<unsigned char> block(row_bytes * rows_per_strip);
    for (uint32_t y0 = 0, strip = 0; y0 < l.height; y0 += rows_per_strip, strip++) {
        const uint32_t rows = std::min(rows_per_strip, l.height - y0);
        const tmsize_t want = static_cast<tmsize_t>(row_bytes * rows);
        if (TIFFReadEncodedStrip(tif, strip, block.data(), want) != want) return false;
        sink.rows(static_cast<int>(y0), static_cast<int>(rows), block.data());
    }
    return true;
}

void invert(decoded_image& out)
{
    for (auto& v : out.u8) v = static_cast<uint8_t>(255 - v);
    for (auto& v : out.u16) v = static_cast<uint16_t>(65535 - v);
    for (auto& v : out.u32) v = 4294967295u - v;
}

// The type and range of the samples.
void set_sample_type(const tiff_layout& l, decoded_image& out)
{
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        out.type = sample_type::real;
        out.max = 0;
        return;
    }
    out.type = l.bits == 8 ? sample_type::u8 : l.bits == 16 ? sample_type::u16 : sample_type::u32;
    out.max = l.bits == 8 ? 255 : l.bits == 16 ? 65535 : 4294967295u;
}

// Takes the samples into `out`'s vector of their type, floats as doubles;
// or hands integer samples in contiguous strips to the sink.
decode_result read_samples(TIFF* tif, const tiff_layout& l, decoded_image& out,
                           tiff_messages& messages, const row_sink* sink)
{
    if (sink != nullptr && l.format == SAMPLEFORMAT_UINT && !TIFFIsTiled(tif) &&
        l.planar == PLANARCONFIG_CONTIG && l.photometric != PHOTOMETRIC_MINISWHITE) {
        if (!sink->begin(out)) return {decode_failure::no_memory, ""};
        return stream_strips(tif, l, l.bits / 8, *sink) ? decoded_ok() : tiff_failure(messages);
    }
    const size_t count = static_cast<size_t>(l.width) * l.height * l.samples;
    block_target t{nullptr, l.width, l.height, l.samples, static_cast<size_t>(l.bits / 8)};
    std::vector<float> floats;
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        floats.resize(count);
        t.image = reinterpret_cast<unsigned char*>(floats.data());
    } else if (l.bits == 8) {
        out.u8.resize(count);
        t.image = out.u8.data();
    } else if (l.bits == 16) {
        out.u16.resize(count);
        t.image = reinterpret_cast<unsigned char*>(out.u16.data());
    } else {
        out.u32.resize(count);
        t.image = reinterpret_cast<unsigned char*>(out.u32.data());
    }
    const bool ok = TIFFIsTiled(tif) ? read_tiles(tif, l, t) : read_strips(tif, l, t);
    if (!ok) return tiff_failure(messages);
    if (!floats.empty()) out.real.assign(floats.begin(), floats.end());
    if (l.photometric == PHOTOMETRIC_MINISWHITE) invert(out);
    return decoded_ok();
}

}  // namespace

decode_result decode_tiff(const char* path, decoded_image& out, const decode_request& request)
{
    // libtiff reports through these handlers of its own; the process-wide
    // ones stay silent too, for messages that come before a handle exists.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    tiff_messages messages;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return {decode_failure::no_memory, ""};
    TIFFOpenOptionsSetErrorHandlerExtR(options, keep_error, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, drop_warning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{1} << 30);
    // Read, not mapped ("m"): a mapped file's pages would count as the
    // program's memory beside the decoded frame.
    TIFF* tif = TIFFOpenExt(path, "rm", options);
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) return tiff_failure(messages);

    const tiff_layout l = layout_of(tif);
    decode_result result = check_layout(tif, l);
    if (result.failure == decode_failure::none) {
        const uint64_t expansion = expansion_of(l.compression);
        result = check_size(l.width, l.height, static_cast<uint64_t>(l.samples) * (l.bits / 8),
                            file_size(path), expansion);
    }
    if (result.failure == decode_failure::none) {
        if (request.notice) request.notice(static_cast<int>(l.width), static_cast<int>(l.height));
        out.width = static_cast<int>(l.width);
        out.height = static_cast<int>(l.height);
        out.channels = l.samples;
        set_sample_type(l, out);
        try {
            if (!request.header_only) result = read_samples(tif, l, out, messages, request.sink);
        } catch (const std::bad_alloc&) {
            out = decoded_image{};
            result = {decode_failure::no_memory, ""};
        }
    }
    TIFFClose(tif);
    return result;
}
