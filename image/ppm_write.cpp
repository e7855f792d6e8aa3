#include "ppm_write.h"

#include <string>
#include <vector>

namespace
{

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

// Rows [first, end) of `channels` interleaved samples a pixel (alpha left
// out), as the file holds them: bytes at depth 8, two bytes most
// significant first at depth 16; converted and written about a megabyte at
// a time.
template <class Sample>
bool write_sample_rows(std::FILE* f, int width, int depth, int channels, const Sample* samples,
                       int first, int end)
{
    const int written_channels = channels == 1 ? 1 : 3;
    const size_t bytes = depth == 16 ? 2 : 1;
    const size_t pixels_per_row = static_cast<size_t>(width);
    const size_t row_bytes = pixels_per_row * written_channels * bytes;
    std::vector<unsigned char> block;
    return write_rows(f, end - first, row_bytes, [&](int y, size_t rows) {
        block.resize(rows * row_bytes);
        const Sample* in = samples + static_cast<size_t>(first + y) * pixels_per_row * channels;
        unsigned char* out = block.data();
        if (bytes == 1 && channels == 4) {
            for (size_t p = 0; p < rows * pixels_per_row; p++, in += 4, out += 3) {
                out[0] = static_cast<unsigned char>(in[0]);
                out[1] = static_cast<unsigned char>(in[1]);
                out[2] = static_cast<unsigned char>(in[2]);
            }
            return block.data();
        }
        for (size_t p = 0; p < rows * pixels_per_row; p++, in += channels)
            for (int c = 0; c < written_channels; c++) {
                if (bytes == 2) *out++ = static_cast<unsigned char>(in[c] >> 8);
                *out++ = static_cast<unsigned char>(in[c] & 0xff);
            }
        return block.data();
    });
}

bool put_header(std::FILE* f, int width, int height, int depth, int channels,
                std::span<const std::string> comments = {})
{
    std::string header;
    return netpbm_header(width, height, depth, channels, comments, header) &&
           std::fwrite(header.data(), 1, header.size(), f) == header.size();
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
    return put_header(f, width, height, depth, channels, comments) &&
           write_netpbm_rows(f, width, depth, channels, samples, 0, height);
}

bool write_netpbm(std::FILE* f, int width, int height, int channels, const uint8_t* samples,
                  std::span<const std::string> comments)
{
    return put_header(f, width, height, 8, channels, comments) &&
           write_netpbm_rows(f, width, channels, samples, 0, height);
}

bool netpbm_header(int width, int height, int depth, int channels,
                   std::span<const std::string> comments, std::string& header)
{
    for (const std::string& c : comments)
        if (!one_line(c)) return false;
    header = channels == 1 ? "P5" : "P6";
    header += "\n# map image created by Velmora\n";
    for (const std::string& c : comments) header += "# " + c + "\n";
    header += std::to_string(width) + " " + std::to_string(height) + "\n" +
              (depth == 16 ? "65535" : "255") + "\n";
    return true;
}

bool write_netpbm_rows(std::FILE* f, int width, int depth, int channels, const uint16_t* samples,
                       int first, int end)
{
    return write_sample_rows(f, width, depth, channels, samples, first, end);
}

bool write_netpbm_rows(std::FILE* f, int width, int channels, const uint8_t* samples, int first,
                       int end)
{
    return write_sample_rows(f, width, 8, channels, samples, first, end);
}

bool write_ppm(std::FILE* f, const rgb_image& map)
{
    if (!put_header(f, map.width, map.height, 8, 3)) return false;
    return write_rows(f, map.height, static_cast<size_t>(map.width) * 3,
                      [&](int y, size_t) { return map[y][0]; });
}

bool write_ppm_header(std::FILE* f, int width, int height)
{
    return put_header(f, width, height, 8, 3);
}

bool write_ppm_rows(std::FILE* f, const rgb_image& map, int first, int end)
{
    const size_t rows = static_cast<size_t>(end - first);
    return std::fwrite(map[first][0], static_cast<size_t>(map.width) * 3, rows, f) == rows;
}
