#include "netpbm_to_store.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

bool is_whitespace(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

// Skips whitespace and comments before a number; false at end of file or
// when the number is not separated from what precedes it.
bool skip_separators(std::FILE* f)
{
    bool separated = false;
    for (;;) {
        int ch = std::getc(f);
        if (ch == EOF) return false;
        if (is_whitespace(ch)) {
            separated = true;
        } else if (ch == '#') {
            do {
                ch = std::getc(f);
                if (ch == EOF) return false;
            } while (ch != '\n' && ch != '\r');
            separated = true;
        } else {
            std::ungetc(ch, f);
            return separated;
        }
    }
}

// A decimal number of at most `limit`, digits only.
bool read_number(std::FILE* f, long limit, long& value)
{
    if (!skip_separators(f)) return false;
    value = 0;
    int digits = 0;
    int ch;
    while ((ch = std::getc(f)) != EOF && ch >= '0' && ch <= '9') {
        value = value * 10 + (ch - '0');
        if (value > limit) return false;
        digits++;
    }
    if (ch != EOF) std::ungetc(ch, f);
    return digits > 0;
}

size_t sample_bytes(const ppm_header& h)
{
    return h.maxval > 255 ? 2 : 1;
}

size_t sample_count(const ppm_header& h)
{
    return static_cast<size_t>(h.width) * static_cast<size_t>(h.height) *
           static_cast<size_t>(h.channels);
}

// The raster is read in chunks of this many samples.
constexpr size_t chunk_samples = size_t{1} << 16;

// The one loop over the raster's samples: `count` of them read a chunk at a
// time, each raw sample (two bytes, most significant first, above maxval
// 255) clamped to maxval, and handed over by take(first, values, n). A
// sample above maxval is out of the image's own range; it counts as maxval,
// so that it can't wrap round to a dark value.
template <class Take>
ppm_status for_each_chunk(std::FILE* f, const ppm_header& h, size_t count, Take take)
{
    const size_t bytes = sample_bytes(h);
    const unsigned maxval = static_cast<unsigned>(h.maxval);
    std::vector<unsigned char> raw(chunk_samples * bytes);
    std::vector<uint16_t> values(chunk_samples);
    for (size_t done = 0; done < count;) {
        const size_t n = count - done < chunk_samples ? count - done : chunk_samples;
        if (std::fread(raw.data(), bytes, n, f) != n) return ppm_status::truncated;
        const unsigned char* in = raw.data();
        for (size_t i = 0; i < n; i++, in += bytes) {
            const unsigned v = bytes == 2 ? (in[0] << 8 | in[1]) : in[0];
            values[i] = static_cast<uint16_t>(v < maxval ? v : maxval);
        }
        take(done, values.data(), n);
        done += n;
    }
    return std::ferror(f) ? ppm_status::truncated : ppm_status::ok;
}

template <typename T>
ppm_status read_samples(std::FILE* f, const ppm_header& h, bool length_known, raster_vector<T>& out)
{
    const size_t count = sample_count(h);
    out.clear();
    if (length_known) out.resize(count);
    // A maxval that fills the sample's bits clamps nothing: the raster is
    // read in one piece (16-bit samples then put in the machine's order).
    if (length_known && h.maxval == (sizeof(T) == 1 ? 255 : 65535)) {
        if (std::fread(out.data(), sizeof(T), count, f) != count) return ppm_status::truncated;
        if constexpr (sizeof(T) == 2) {
            unsigned char* b = reinterpret_cast<unsigned char*>(out.data());
            for (size_t i = 0; i < count; i++)
                out[i] = static_cast<T>(b[2 * i] << 8 | b[2 * i + 1]);
        }
        return std::ferror(f) ? ppm_status::truncated : ppm_status::ok;
    }
    return for_each_chunk(f, h, count, [&](size_t first, const uint16_t* values, size_t n) {
        if (!length_known) out.resize(first + n);
        T* to = out.data() + first;
        for (size_t i = 0; i < n; i++) to[i] = static_cast<T>(values[i]);
    });
}

}  // namespace

ppm_status read_ppm_header(std::FILE* f, ppm_header& header)
{
    const int m0 = std::getc(f);
    const int m1 = std::getc(f);
    if (m0 != 'P' || (m1 != '6' && m1 != '5')) return ppm_status::not_netpbm;
    header.channels = m1 == '6' ? 3 : 1;

    long width, height, maxval;
    if (!read_number(f, INT_MAX, width) || !read_number(f, INT_MAX, height) ||
        !read_number(f, 65535, maxval))
        return ppm_status::invalid_header;
    if (width < 1 || height < 1 || maxval < 1) return ppm_status::invalid_header;

    // Exactly one whitespace byte ends the header; CR LF is one line end.
    const int end = std::getc(f);
    if (!is_whitespace(end)) return ppm_status::invalid_header;
    if (end == '\r') {
        const int next = std::getc(f);
        if (next != '\n' && next != EOF) std::ungetc(next, f);
    }
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.maxval = static_cast<int>(maxval);
    return ppm_status::ok;
}

bool ppm_bytes_left(std::FILE* f, uint64_t& bytes)
{
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(f);
    if (end < 0 || std::fseek(f, here, SEEK_SET) != 0) return false;
    bytes = end > here ? static_cast<uint64_t>(end - here) : 0;
    return true;
}

ppm_status check_ppm_length(std::FILE* f, const ppm_header& header)
{
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return ppm_status::ok;
    const long end = std::ftell(f);
    if (end < 0 || std::fseek(f, here, SEEK_SET) != 0) return ppm_status::truncated;

    const size_t w = static_cast<size_t>(header.width);
    const size_t h = static_cast<size_t>(header.height);
    const size_t per_pixel = static_cast<size_t>(header.channels) * sample_bytes(header);
    const size_t available = static_cast<size_t>(end - here);
    if (w > SIZE_MAX / per_pixel / h) return ppm_status::truncated;
    return available < w * h * per_pixel ? ppm_status::truncated : ppm_status::ok;
}

ppm_status read_ppm_raster(std::FILE* f, const ppm_header& header, rgb_image& img)
{
    const size_t pixels = static_cast<size_t>(header.width) * static_cast<size_t>(header.height);
    unsigned char* out = rgb_raster(img);

    // The common case has the store's own layout: one read, no copy.
    if (header.channels == 3 && header.maxval == 255) {
        return std::fread(out, 3, pixels, f) == pixels ? ppm_status::ok : ppm_status::truncated;
    }

    // Every sample of 0...maxval scaled to 0...255, one division each
    // instead of one a sample.
    const unsigned maxval = static_cast<unsigned>(header.maxval);
    std::vector<unsigned char> scaled(maxval + 1);
    for (unsigned v = 0; v <= maxval; v++)
        scaled[v] = static_cast<unsigned char>(scale_sample(v, maxval));
    const bool grey = header.channels == 1;
    return for_each_chunk(f, header, sample_count(header),
                          [&](size_t first, const uint16_t* values, size_t n) {
                              if (grey) {
                                  unsigned char* to = out + first * 3;
                                  for (size_t i = 0; i < n; i++, to += 3)
                                      to[0] = to[1] = to[2] = scaled[values[i]];
                              } else {
                                  unsigned char* to = out + first;
                                  for (size_t i = 0; i < n; i++) to[i] = scaled[values[i]];
                              }
                          });
}

ppm_status read_ppm_samples(std::FILE* f, const ppm_header& header, bool length_known,
                            raster_vector<uint8_t>& out)
{
    return read_samples(f, header, length_known, out);
}

ppm_status read_ppm_samples(std::FILE* f, const ppm_header& header, bool length_known,
                            raster_vector<uint16_t>& out)
{
    return read_samples(f, header, length_known, out);
}
