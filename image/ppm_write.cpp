#include "ppm_write.h"

#include <string>
#include <vector>

namespace
{

// The header of every map: magic, the comment that names its maker, size
// and maxval, each on a line.
bool write_header(std::FILE* f, const char* magic, int width, int height, int maxval,
                  std::span<const std::string> comments = {})
{
    if (std::fprintf(f, "%s\n# map image created by Velmora\n", magic) < 0) return false;
    for (const std::string& c : comments)
        if (std::fprintf(f, "# %s\n", c.c_str()) < 0) return false;
    return std::fprintf(f, "%d %d\n%d\n", width, height, maxval) >= 0;
}

// A comment stays one line of the header: no line end, no NUL inside it.
bool one_line(const std::string& c)
{
    return c.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

// Rows of `row_bytes` each, rows_at(y, n) giving n rows from row y in a
// block: written about a megabyte at a time.
template <class Rows>
bool write_rows(std::FILE* f, int height, size_t row_bytes, const Rows& rows_at)
{
    const size_t rows_per_block = row_bytes >= (1u << 20) ? 1 : (1u << 20) / row_bytes;
    for (int y = 0; y < height; y += static_cast<int>(rows_per_block)) {
        const size_t rows = static_cast<size_t>(height - y) < rows_per_block
                                ? static_cast<size_t>(height - y)
                                : rows_per_block;
        if (std::fwrite(rows_at(y, rows), row_bytes, rows, f) != rows) return false;
    }
    return std::fflush(f) == 0;
}

}  // namespace

bool write_netpbm(std::FILE* f, int width, int height, int depth, int channels,
                  const uint16_t* samples)
{
    return write_netpbm(f, width, height, depth, channels, samples, {});
}

bool write_netpbm(std::FILE* f, int width, int height, int depth, int channels,
                  const uint16_t* samples, std::span<const std::string> comments)
{
    for (const std::string& c : comments)
        if (!one_line(c)) return false;
    const int written_channels = channels == 1 ? 1 : 3;
    if (!write_header(f, channels == 1 ? "P5" : "P6", width, height, depth == 16 ? 65535 : 255,
                      comments))
        return false;
    const size_t bytes = depth == 16 ? 2 : 1;
    const size_t pixels_per_row = static_cast<size_t>(width);
    const size_t row_bytes = pixels_per_row * written_channels * bytes;
    std::vector<unsigned char> block;
    return write_rows(f, height, row_bytes, [&](int y, size_t rows) {
        block.resize(rows * row_bytes);
        const uint16_t* in = samples + static_cast<size_t>(y) * pixels_per_row * channels;
        unsigned char* out = block.data();
        for (size_t p = 0; p < rows * pixels_per_row; p++, in += channels)
            for (int c = 0; c < written_channels; c++) {
                if (bytes == 2) *out++ = static_cast<unsigned char>(in[c] >> 8);
                *out++ = static_cast<unsigned char>(in[c] & 0xff);
            }
        return block.data();
    });
}

bool write_ppm(std::FILE* f, const rgb_image& map)
{
    if (!write_header(f, "P6", map.width, map.height, 255)) return false;
    return write_rows(f, map.height, static_cast<size_t>(map.width) * 3,
                      [&](int y, size_t) { return map[y][0]; });
}

bool write_ppm_header(std::FILE* f, int width, int height)
{
    return write_header(f, "P6", width, height, 255);
}

bool write_ppm_rows(std::FILE* f, const rgb_image& map, int first, int end)
{
    const size_t rows = static_cast<size_t>(end - first);
    return std::fwrite(map[first][0], static_cast<size_t>(map.width) * 3, rows, f) == rows;
}
