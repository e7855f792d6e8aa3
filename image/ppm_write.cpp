#include "ppm_write.h"

bool write_ppm(std::FILE* f, const rgb_image& map)
{
    const int map_width = map.width;
    const int map_height = map.height;
    if (std::fprintf(f, map_header_format, map_width, map_height) < 0) return false;
    const size_t row_bytes = static_cast<size_t>(map_width) * 3;
    const size_t rows_per_block = row_bytes >= (1u << 20) ? 1 : (1u << 20) / row_bytes;
    for (int y = 0; y < map_height; y += static_cast<int>(rows_per_block)) {
        const size_t rows = static_cast<size_t>(map_height - y) < rows_per_block
                                ? static_cast<size_t>(map_height - y)
                                : rows_per_block;
        if (std::fwrite(map[y][0], row_bytes, rows, f) != rows) return false;
    }
    return std::fflush(f) == 0;
}
