#include "png_write.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "parallel_rows.h"
#include "png_bands.h"

namespace
{

constexpr unsigned char png_signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// zlib's second-fastest level: it still finds the long runs of a map's sky
// and night, at a small part of the time of the default level.
constexpr int deflate_level = 2;
// The zlib stream header for a 32 KiB window and a "fast" level, its check
// bits set (0x785e is a multiple of 31).
constexpr unsigned char zlib_header[2] = {0x78, 0x5e};
// The filtered bytes a band holds at most (whole rows, one at least): large
// enough that starting each band's matches afresh costs next to nothing in
// size, small enough for a map to make a few bands for each thread.
constexpr size_t band_bytes = size_t{512} << 10;
// zlib takes at most this many input bytes at a time (its counts are 32-bit).
constexpr size_t deflate_piece = size_t{1} << 30;

void put32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

int colour_type(int channels)
{
    switch (channels) {
        case 1:
            return 0;  // grey
        case 2:
            return 4;  // grey and alpha
        case 3:
            return 2;  // RGB
        default:
            return 6;  // RGBA
    }
}

struct png_layout {
    int width, height, depth, channels;
    size_t pixel_bytes;  // channels times 1 or 2
    size_t row_bytes;    // filter byte and samples
    int band_rows;
};

png_layout layout_of(int width, int height, int depth, int channels)
{
    png_layout l{width, height, depth, channels, 0, 0, 1};
    l.pixel_bytes = static_cast<size_t>(channels) * (depth == 16 ? 2 : 1);
    l.row_bytes = 1 + static_cast<size_t>(width) * l.pixel_bytes;
    l.band_rows = static_cast<int>(std::clamp<size_t>(band_bytes / l.row_bytes, 1, height));
    return l;
}

// Rows [first, end) as the image data holds them: each row the filter byte 1
// (Sub) and then every byte less the byte one pixel to its left, samples most
// significant byte first (16-bit samples; an 8-bit image's samples may come
// as 16-bit values or as bytes).
template <class Sample>
void filter_rows(const png_layout& l, const Sample* samples, int first, int end, unsigned char* out)
{
    const size_t ch = static_cast<size_t>(l.channels);
    const size_t row_samples = static_cast<size_t>(l.width) * ch;
    for (int y = first; y < end; y++, out += l.row_bytes) {
        const Sample* in = samples + static_cast<size_t>(y) * row_samples;
        unsigned char* row = out + 1;
        out[0] = 1;
        if (l.depth == 16) {
            for (size_t i = 0; i < ch; i++) {
                row[2 * i] = static_cast<unsigned char>(in[i] >> 8);
                row[2 * i + 1] = static_cast<unsigned char>(in[i]);
            }
            for (size_t i = ch; i < row_samples; i++) {
                row[2 * i] = static_cast<unsigned char>((in[i] >> 8) - (in[i - ch] >> 8));
                row[2 * i + 1] = static_cast<unsigned char>(in[i] - in[i - ch]);
            }
        } else {
            for (size_t i = 0; i < ch; i++) row[i] = static_cast<unsigned char>(in[i]);
            for (size_t i = ch; i < row_samples; i++)
                row[i] = static_cast<unsigned char>(in[i] - in[i - ch]);
        }
    }
}

// One band of the image data, deflated.
struct png_band {
    std::vector<unsigned char> chunk;  // length, "IDAT", (the zlib header,) the deflated band
    uLong crc = 0;                     // of the chunk from its type on
    uLong adler = 0;                   // of the band's filtered bytes
    size_t raw_bytes = 0;
    bool ready = false;
};

// Deflates `raw` onto `out`. The last band finishes the stream; the others
// end on a byte boundary with a sync flush, so that the blocks of the next
// band, deflated on their own, follow on in the same stream (their matches
// never reach back into an earlier band).
bool deflate_band(const unsigned char* raw, size_t n, bool last, std::vector<unsigned char>& out)
{
    z_stream z{};
    const int init = deflateInit2(&z, deflate_level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (init == Z_MEM_ERROR) throw std::bad_alloc();
    if (init != Z_OK) return false;
    const size_t start = out.size();
    out.resize(start + deflateBound(&z, static_cast<uLong>(std::min(n, deflate_piece))) + 64);
    size_t written = start;
    size_t in_left = n;
    bool ok = true;
    try {
        for (;;) {
            if (z.avail_in == 0 && in_left > 0) {
                const size_t take = std::min(in_left, deflate_piece);
                z.next_in = const_cast<Bytef*>(raw + (n - in_left));
                z.avail_in = static_cast<uInt>(take);
                in_left -= take;
            }
            if (written == out.size()) out.resize(out.size() + out.size() / 2 + 4096);
            const size_t room = std::min(out.size() - written, deflate_piece);
            z.next_out = out.data() + written;
            z.avail_out = static_cast<uInt>(room);
            const int flush = in_left > 0 ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
            const int r = deflate(&z, flush);
            written += room - z.avail_out;
            if (r == Z_STREAM_END) break;
            if (r == Z_MEM_ERROR) throw std::bad_alloc();
            if (r != Z_OK && r != Z_BUF_ERROR) {
                ok = false;
                break;
            }
            // A sync flush is complete once it leaves output room unused.
            if (flush == Z_SYNC_FLUSH && z.avail_in == 0 && z.avail_out > 0) break;
        }
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    deflateEnd(&z);
    out.resize(written);
    return ok;
}

bool put(std::FILE* f, const unsigned char* p, size_t n)
{
    return std::fwrite(p, 1, n, f) == n;
}

// A whole chunk of `n` data bytes.
bool put_chunk(std::FILE* f, const char type[4], const unsigned char* data, size_t n)
{
    unsigned char head[8];
    put32(head, static_cast<uint32_t>(n));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (n > 0) crc = crc32(crc, data, static_cast<uInt>(n));
    unsigned char tail[4];
    put32(tail, static_cast<uint32_t>(crc));
    return put(f, head, 8) && (n == 0 || put(f, data, n)) && put(f, tail, 4);
}

// The bands as they come in, written in order as soon as all before them are.
struct png_stream {
    std::FILE* f;
    int bands;
    std::mutex lock;
    std::vector<png_band> done;
    int next = 0;
    uLong adler = 1;  // of no bytes
    bool ok = true;

    void put_ready()
    {
        while (ok && next < bands && done[next].ready) {
            png_band& b = done[next];
            adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.raw_bytes));
            unsigned char tail[8];
            size_t tail_bytes = 0;
            if (next == bands - 1) {
                // The stream's checksum closes the last chunk.
                put32(tail, static_cast<uint32_t>(adler));
                b.crc = crc32(b.crc, tail, 4);
                tail_bytes = 4;
                put32(b.chunk.data(), static_cast<uint32_t>(b.chunk.size() - 8 + 4));
            }
            put32(tail + tail_bytes, static_cast<uint32_t>(b.crc));
            ok = put(f, b.chunk.data(), b.chunk.size()) && put(f, tail, tail_bytes + 4);
            b = png_band();
            next++;
        }
    }
};

template <class Sample>
void deflate_rows(const png_layout& l, const Sample* samples, int first, int end, png_stream& s)
{
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        if (!s.ok) return;
    }
    const int k = first / l.band_rows;
    png_band b;
    b.raw_bytes = static_cast<size_t>(end - first) * l.row_bytes;
    std::vector<unsigned char> raw(b.raw_bytes);
    filter_rows(l, samples, first, end, raw.data());
    b.adler = adler32_z(adler32_z(0, nullptr, 0), raw.data(), raw.size());
    b.chunk.resize(8);
    std::memcpy(b.chunk.data() + 4, "IDAT", 4);
    if (k == 0) b.chunk.insert(b.chunk.end(), zlib_header, zlib_header + 2);
    const bool deflated = deflate_band(raw.data(), raw.size(), k == s.bands - 1, b.chunk);
    put32(b.chunk.data(), static_cast<uint32_t>(b.chunk.size() - 8));
    b.crc = crc32_z(0, b.chunk.data() + 4, b.chunk.size() - 4);
    b.ready = true;

    const std::lock_guard<std::mutex> hold(s.lock);
    if (!deflated) s.ok = false;
    s.done[static_cast<size_t>(k)] = std::move(b);
    s.put_ready();
}

template <class Sample>
bool write_image_data(std::FILE* f, const png_layout& l, const Sample* samples, int threads)
{
    png_stream s{f, band_count(l.height, l.band_rows), {}, {}};
    s.done.resize(static_cast<size_t>(s.bands));
    parallel_rows(l.height, l.band_rows, threads,
                  [&](int first, int end) { deflate_rows(l, samples, first, end, s); });
    return s.ok && s.next == s.bands;
}

// A keyword as the PNG format allows it: 1 to 79 printable Latin-1
// characters, spaces only single and inside.
bool valid_keyword(const std::string& k)
{
    if (k.empty() || k.size() > 79 || k.front() == ' ' || k.back() == ' ') return false;
    for (size_t i = 0; i < k.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(k[i]);
        if (!((c >= 32 && c <= 126) || c >= 161)) return false;
        if (c == ' ' && k[i + 1] == ' ') return false;
    }
    return true;
}

// An uncompressed iTXt chunk: keyword, 0, compression flag and method 0, an
// empty language tag and translated keyword, the UTF-8 text.
bool put_text(std::FILE* f, const png_text_chunk& t)
{
    std::vector<unsigned char> data(t.keyword.begin(), t.keyword.end());
    data.insert(data.end(), {0, 0, 0, 0, 0});
    data.insert(data.end(), t.text.begin(), t.text.end());
    return put_chunk(f, "iTXt", data.data(), data.size());
}

template <class Sample>
bool write_png_samples(std::FILE* f, int width, int height, int depth, int channels,
                       const Sample* samples, int threads, std::span<const png_text_chunk> texts)
{
    for (const png_text_chunk& t : texts)
        if (!valid_keyword(t.keyword) || t.text.size() > (size_t{1} << 30)) return false;
    if (f == nullptr || width < 1 || height < 1 || (depth != 8 && depth != 16) || channels < 1 ||
        channels > 4 || samples == nullptr || (sizeof(Sample) == 1 && depth != 8))
        return false;
    const png_layout l = layout_of(width, height, depth, channels);
    // The chunk of one band must stay below 2^31 bytes: a single row of
    // more than about 2 GB is refused.
    if (l.row_bytes > (size_t{1} << 30)) return false;

    unsigned char ihdr[13];
    put32(ihdr, static_cast<uint32_t>(width));
    put32(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = static_cast<unsigned char>(depth);
    ihdr[9] = static_cast<unsigned char>(colour_type(channels));
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering, one filter type a row
    ihdr[12] = 0;  // not interlaced
    if (!put(f, png_signature, 8) || !put_chunk(f, "IHDR", ihdr, 13)) return false;
    for (const png_text_chunk& t : texts)
        if (!put_text(f, t)) return false;
    // The bands, for a reader that inflates them at once (png_bands.h).
    unsigned char bands[4];
    put32(bands, static_cast<uint32_t>(l.band_rows));
    if (!put_chunk(f, png_bands_chunk, bands, 4)) return false;
    if (!write_image_data(f, l, samples, threads)) return false;
    return put_chunk(f, "IEND", nullptr, 0) && std::fflush(f) == 0 && !std::ferror(f);
}

}  // namespace

bool write_png(std::FILE* f, int width, int height, int depth, int channels,
               const uint16_t* samples, int threads)
{
    return write_png_samples(f, width, height, depth, channels, samples, threads, {});
}

bool write_png(std::FILE* f, int width, int height, int depth, int channels,
               const uint16_t* samples, int threads, std::span<const png_text_chunk> texts)
{
    return write_png_samples(f, width, height, depth, channels, samples, threads, texts);
}

bool write_png(std::FILE* f, int width, int height, int channels, const uint8_t* samples,
               int threads, std::span<const png_text_chunk> texts)
{
    return write_png_samples(f, width, height, 8, channels, samples, threads, texts);
}
