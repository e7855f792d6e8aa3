#include "png_bands.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "parallel_rows.h"

namespace
{

constexpr unsigned char png_signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// zlib's deflate expands its data at most about 1032 times (as the libpng
// reader holds a file to).
constexpr uint64_t deflate_expansion = 1100;

// A file of bands holds its image data deflated: at most a little more than
// the data itself (deflate's stored blocks, a sync flush a band). A larger
// file is not one the writer made, and is left to libpng's streaming read.
constexpr uint64_t coded_slack_bytes = uint64_t{1} << 20;

uint32_t get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The image's layout from IHDR.
struct png_header {
    uint32_t width = 0, height = 0;
    int bytes = 1;           // a sample: 1 or 2
    int channels = 1;        // colour channels: 1 grey, 3 RGB
    bool alpha = false;      // an alpha channel follows the colour
    size_t pixel_bytes = 0;  // filtered bytes a pixel
    size_t row_bytes = 0;    // filtered bytes a row, the filter byte left out
};

// IHDR as this reader takes it: 8 or 16 bits, grey, RGB, grey and alpha or
// RGBA, not interlaced; false for anything else (libpng reads that).
bool parse_header(const unsigned char* d, png_header& h)
{
    h.width = get32(d);
    h.height = get32(d + 4);
    const int depth = d[8], type = d[9];
    if (h.width == 0 || h.height == 0 || h.width > 0x7fffffffu || h.height > 0x7fffffffu)
        return false;
    if ((depth != 8 && depth != 16) || (type != 0 && type != 2 && type != 4 && type != 6))
        return false;
    if (d[10] != 0 || d[11] != 0 || d[12] != 0) return false;
    h.bytes = depth / 8;
    h.channels = (type & 2) ? 3 : 1;
    h.alpha = (type & 4) != 0;
    h.pixel_bytes = static_cast<size_t>(h.channels + (h.alpha ? 1 : 0)) * h.bytes;
    h.row_bytes = h.pixel_bytes * h.width;
    return true;
}

// One IDAT chunk's data: where it lies in the file.
struct coded_band {
    size_t at = 0, bytes = 0;
};

// The chunks of the file, checked: IHDR, the band chunk and texts before
// the image data, one IDAT a band, IEND. False for any other chunk or order,
// a checksum that does not match, or a file that ends early.
bool parse_chunks(const std::vector<unsigned char>& file, png_header& h, uint32_t& band_rows,
                  std::vector<coded_band>& bands)
{
    if (file.size() < 8 || std::memcmp(file.data(), png_signature, 8) != 0) return false;
    size_t at = 8;
    band_rows = 0;
    bool header = false, ended = false;
    while (!ended) {
        if (file.size() - at < 12) return false;
        const uint32_t length = get32(file.data() + at);
        if (length > 0x7fffffffu || file.size() - at - 12 < length) return false;
        const unsigned char* type = file.data() + at + 4;
        const unsigned char* data = type + 4;
        const uLong crc = crc32_z(crc32_z(0, nullptr, 0), type, length + size_t{4});
        if (crc != get32(data + length)) return false;
        const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        if (!header) {
            if (!is("IHDR") || length != 13 || !parse_header(data, h)) return false;
            header = true;
        } else if (is("IDAT")) {
            if (band_rows == 0) return false;
            bands.push_back({static_cast<size_t>(data - file.data()), length});
        } else if (!bands.empty()) {
            if (!is("IEND") || length != 0) return false;
            ended = true;
        } else if (is(png_bands_chunk)) {
            if (length != 4 || band_rows != 0) return false;
            band_rows = get32(data);
            if (band_rows == 0) return false;
            if (band_rows > h.height) band_rows = h.height;  // one band
        } else if (!is("tEXt") && !is("zTXt") && !is("iTXt")) {
            return false;
        }
        at += 12 + static_cast<size_t>(length);
    }
    return bands.size() == (h.height + uint64_t{band_rows} - 1) / band_rows;
}

// One band's deflate data, inflated a row at a time: all of it taken by the
// band's rows, nothing referred to before it (a fresh inflater refuses
// that), and ending at a block boundary on a byte boundary, so that its bits
// are what the stream read whole holds there; the deflate stream's end in the
// last band and nowhere else.
struct band_stream {
    z_stream z{};
    size_t in_left = 0;  // input not yet handed to zlib (its counts are 32-bit)
    bool last = false;
    bool ended = false;  // the deflate stream's end was read

    band_stream(const unsigned char* in, size_t bytes, bool last_band)
        : in_left(bytes), last(last_band)
    {
        const int init = inflateInit2(&z, -15);
        if (init == Z_MEM_ERROR) throw std::bad_alloc();
        if (init != Z_OK) ended = true;  // reads nothing
        z.next_in = const_cast<Bytef*>(in);
    }
    band_stream(const band_stream&) = delete;
    band_stream& operator=(const band_stream&) = delete;
    ~band_stream() { inflateEnd(&z); }

    // One step of inflate: back at every block boundary (Z_BLOCK), data_type
    // then 128 plus the bits left over in the last byte taken, and 64 after
    // the final block, whose end the next step reports. False when damaged
    // or stuck (no input left, or no room for what comes).
    bool step()
    {
        if (z.avail_in == 0 && in_left > 0) {
            z.avail_in = static_cast<uInt>(std::min<size_t>(in_left, size_t{1} << 30));
            in_left -= z.avail_in;
        }
        const int r = inflate(&z, Z_BLOCK);
        if (r == Z_MEM_ERROR) throw std::bad_alloc();
        if (r == Z_STREAM_END) ended = true;
        return r == Z_OK || r == Z_STREAM_END;
    }

    bool all_in() const { return z.avail_in == 0 && in_left == 0; }

    // The next n bytes (n below 2^30); false when the data ends first.
    bool fill(unsigned char* out, size_t n)
    {
        z.next_out = out;
        z.avail_out = static_cast<uInt>(n);
        while (z.avail_out > 0)
            if (ended || !step()) return false;
        return true;
    }

    // After the band's last row: nothing more in its data.
    bool finish()
    {
        unsigned char none;
        z.next_out = &none;
        z.avail_out = 0;
        for (;;) {
            if (ended) return last && all_in();
            if (all_in() && (z.data_type & (128 | 64)) == 128)
                return !last && (z.data_type & 63) == 0;
            if (!step()) return false;
        }
    }
};

uint8_t paeth(uint8_t a, uint8_t b, uint8_t c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the row's filter in place; `above` is the row before (unfiltered),
// nullptr for none. False for a filter type PNG does not have.
bool unfilter(uint8_t type, uint8_t* row, const uint8_t* above, size_t n, size_t bpp)
{
    switch (type) {
        case 0:
            return true;
        case 1:
            for (size_t i = bpp; i < n; i++) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
            return true;
        case 2:
            if (above != nullptr)
                for (size_t i = 0; i < n; i++) row[i] = static_cast<uint8_t>(row[i] + above[i]);
            return true;
        case 3:
            for (size_t i = 0; i < n; i++) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                const int up = above != nullptr ? above[i] : 0;
                row[i] = static_cast<uint8_t>(row[i] + ((left + up) >> 1));
            }
            return true;
        case 4:
            for (size_t i = 0; i < n; i++) {
                const uint8_t left = i >= bpp ? row[i - bpp] : 0;
                const uint8_t up = above != nullptr ? above[i] : 0;
                const uint8_t corner = above != nullptr && i >= bpp ? above[i - bpp] : 0;
                row[i] = static_cast<uint8_t>(row[i] + paeth(left, up, corner));
            }
            return true;
        default:
            return false;
    }
}

// One unfiltered row as the decoded image holds it: 16-bit samples in the
// machine's order, alpha left out unless kept.
void put_row(const png_header& h, bool keep_alpha, const uint8_t* row, unsigned char* out)
{
    const size_t per_pixel = static_cast<size_t>(h.channels + (h.alpha ? 1 : 0));
    const size_t kept = static_cast<size_t>(h.channels + (keep_alpha ? 1 : 0));
    if (h.bytes == 1) {
        if (kept == per_pixel) {
            std::memcpy(out, row, h.row_bytes);
            return;
        }
        for (size_t x = 0; x < h.width; x++)
            for (size_t c = 0; c < kept; c++) out[x * kept + c] = row[x * per_pixel + c];
        return;
    }
    uint16_t* to = reinterpret_cast<uint16_t*>(out);
    for (size_t x = 0; x < h.width; x++)
        for (size_t c = 0; c < kept; c++) {
            const uint8_t* s = row + 2 * (x * per_pixel + c);
            to[x * kept + c] = static_cast<uint16_t>(s[0] << 8 | s[1]);
        }
}

}  // namespace

png_bands_read decode_png_bands(const char* path, uint64_t file_bytes, decoded_image& out,
                                const decode_request& request)
{
    png_bands_read result;
    if (request.header_only || (request.sink != nullptr && !request.sink->any_order)) return result;
    std::unique_ptr<std::FILE, file_closer> f(std::fopen(path, "rb"));
    if (!f) return result;
    // The chunks before the image data first: a file without the band chunk
    // is passed on having cost a few bytes of reading.
    std::vector<unsigned char> file(8);
    if (std::fread(file.data(), 1, 8, f.get()) != 8 ||
        std::memcmp(file.data(), png_signature, 8) != 0)
        return result;
    bool marked = false;
    for (;;) {
        unsigned char head[8];
        if (std::fread(head, 1, 8, f.get()) != 8) return result;
        file.insert(file.end(), head, head + 8);
        if (std::memcmp(head + 4, "IDAT", 4) == 0) break;
        const uint32_t length = get32(head);
        if (length > (uint32_t{1} << 24) || file.size() + uint64_t{length} + 4 > file_bytes)
            return result;
        const size_t at = file.size();
        file.resize(at + length + 4);
        if (std::fread(file.data() + at, 1, length + size_t{4}, f.get()) != length + size_t{4})
            return result;
        marked = marked || std::memcmp(head + 4, png_bands_chunk, 4) == 0;
    }
    png_header h;
    if (!marked || file.size() < 33 || get32(file.data() + 8) != 13 ||
        std::memcmp(file.data() + 12, "IHDR", 4) != 0 || !parse_header(file.data() + 16, h))
        return result;
    const uint64_t raw_bytes = (h.row_bytes + 1) * uint64_t{h.height};
    const decode_result size =
        check_size(h.width, h.height, h.pixel_bytes, file_bytes, deflate_expansion);
    if (size.failure != decode_failure::none ||
        file_bytes > raw_bytes + raw_bytes / 64 + coded_slack_bytes)
        return result;
    const size_t read_so_far = file.size();
    file.resize(static_cast<size_t>(file_bytes));
    if (std::fread(file.data() + read_so_far, 1, file.size() - read_so_far, f.get()) !=
        file.size() - read_so_far)
        return result;
    f.reset();

    uint32_t band_rows = 0;
    std::vector<coded_band> bands;
    if (!parse_chunks(file, h, band_rows, bands)) return result;
    // The zlib stream: its header (deflate, a window PNG allows, no preset
    // dictionary) before the first band, its Adler-32 after the last.
    coded_band& first = bands.front();
    coded_band& last = bands.back();
    if (first.bytes < 2 || last.bytes < (bands.size() == 1 ? 6u : 4u)) return result;
    const unsigned char cmf = file[first.at], flg = file[first.at + 1];
    if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 32) != 0)
        return result;
    first.at += 2;
    first.bytes -= 2;
    last.bytes -= 4;
    const uLong adler = get32(file.data() + last.at + last.bytes);

    if (request.notice) request.notice(static_cast<int>(h.width), static_cast<int>(h.height));
    result.noticed = true;
    out = decoded_image{};
    out.width = static_cast<int>(h.width);
    out.height = static_cast<int>(h.height);
    out.channels = h.channels;
    out.alpha = request.keep_alpha && h.alpha;
    out.type = h.bytes == 2 ? sample_type::u16 : sample_type::u8;
    out.max = h.bytes == 2 ? 65535 : 255;
    const size_t out_row_bytes =
        static_cast<size_t>(h.width) * samples_per_pixel(out) * static_cast<size_t>(h.bytes);
    const row_sink* sink = request.sink;
    unsigned char* raster = nullptr;
    if (sink != nullptr) {
        if (!sink->begin(out)) throw std::bad_alloc();
    } else if (h.bytes == 2) {
        out.u16.resize(out_row_bytes / 2 * h.height);
        raster = reinterpret_cast<unsigned char*>(out.u16.data());
    } else {
        out.u8.resize(out_row_bytes * h.height);
        raster = out.u8.data();
    }

    std::vector<uLong> band_adler(bands.size());
    std::atomic<bool> failed{false};
    parallel_rows(static_cast<int>(h.height), static_cast<int>(band_rows), request.threads,
                  [&](int y0, int end) {
                      if (failed.load(std::memory_order_relaxed)) return;
                      const size_t k = static_cast<size_t>(y0) / band_rows;
                      band_stream in(file.data() + bands[k].at, bands[k].bytes,
                                     k + 1 == bands.size());
                      // The filtered row and the one before it, unfiltered; the row as
                      // the sink takes it.
                      std::vector<unsigned char> row(h.row_bytes + 1), above(h.row_bytes + 1);
                      std::vector<unsigned char> converted(sink != nullptr ? out_row_bytes : 0);
                      uLong adler = adler32_z(0, nullptr, 0);
                      for (int y = y0; y < end; y++) {
                          if (!in.fill(row.data(), row.size())) {
                              failed = true;
                              return;
                          }
                          adler = adler32_z(adler, row.data(), row.size());
                          // The band's first row may not look at the row above.
                          const uint8_t type = row[0];
                          if ((y == y0 && type > 1) ||
                              !unfilter(type, row.data() + 1, y == y0 ? nullptr : above.data() + 1,
                                        h.row_bytes, h.pixel_bytes)) {
                              failed = true;
                              return;
                          }
                          unsigned char* to = sink != nullptr
                                                  ? converted.data()
                                                  : raster + static_cast<size_t>(y) * out_row_bytes;
                          put_row(h, out.alpha, row.data() + 1, to);
                          if (sink != nullptr) sink->rows(y, 1, converted.data());
                          row.swap(above);
                      }
                      if (!in.finish()) {
                          failed = true;
                          return;
                      }
                      band_adler[k] = adler;
                  });
    if (failed) return result;
    uLong total = adler32_z(0, nullptr, 0);
    for (size_t k = 0; k < bands.size(); k++) {
        const size_t rows = std::min<size_t>(band_rows, h.height - k * band_rows);
        total =
            adler32_combine(total, band_adler[k], static_cast<z_off_t>(rows * (h.row_bytes + 1)));
    }
    if (total != adler) return result;
    result.decoded = true;
    return result;
}
