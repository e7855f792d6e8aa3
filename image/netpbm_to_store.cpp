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

// Every possible raw sample scaled to 0...255, one division each instead of
// one a sample. A sample above maxval is out of the image's own range; it
// counts as maxval, so that it can't wrap round to a dark value.
std::vector<unsigned char> scale_table(size_t bytes, unsigned maxval)
{
    std::vector<unsigned char> table(bytes == 2 ? 65536 : 256);
    for (unsigned v = 0; v < table.size(); v++)
        table[v] = static_cast<unsigned char>(scale_sample(v < maxval ? v : maxval, maxval));
    return table;
}

unsigned raw_sample(const unsigned char* in, size_t bytes)
{
    return bytes == 2 ? (in[0] << 8 | in[1]) : in[0];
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

    const size_t bytes = sample_bytes(header);
    const size_t per_pixel = static_cast<size_t>(header.channels) * bytes;
    const std::vector<unsigned char> scaled =
        scale_table(bytes, static_cast<unsigned>(header.maxval));
    const size_t chunk_pixels = 1 << 16;
    std::vector<unsigned char> chunk(chunk_pixels * per_pixel);

    size_t done = 0;
    while (done < pixels) {
        const size_t n = pixels - done < chunk_pixels ? pixels - done : chunk_pixels;
        if (std::fread(chunk.data(), per_pixel, n, f) != n) return ppm_status::truncated;
        const unsigned char* in = chunk.data();
        const size_t samples = n * header.channels;
        if (header.channels == 3) {
            for (size_t s = 0; s < samples; s++, in += bytes)
                out[s] = scaled[raw_sample(in, bytes)];
            out += samples;
        } else {
            for (size_t s = 0; s < samples; s++, in += bytes, out += 3) {
                const unsigned char g = scaled[raw_sample(in, bytes)];
                out[0] = out[1] = out[2] = g;
            }
        }
        done += n;
    }
    return ppm_status::ok;
}
