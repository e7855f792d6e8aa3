#include "rgb_image.h"

#include <cstdint>
#include <cstdlib>

rgb_image malloc_rgb_image(int width, int height)
{
    if (width <= 0 || height <= 0) return nullptr;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    if (w > SIZE_MAX / 3 / h) return nullptr;
    if (h > SIZE_MAX / sizeof(rgb_pixel*)) return nullptr;

    rgb_image rows = static_cast<rgb_image>(std::malloc(h * sizeof(rgb_pixel*)));
    if (rows == nullptr) return nullptr;
    // calloc hands out zeroed pages; the map relies on starting black.
    rgb_pixel* block = static_cast<rgb_pixel*>(std::calloc(w * h, sizeof(rgb_pixel)));
    if (block == nullptr) {
        std::free(rows);
        return nullptr;
    }
    for (size_t y = 0; y < h; y++) rows[y] = block + y * w;
    return rows;
}

void free_rgb_image(rgb_image data, int /*width*/, int /*height*/)
{
    if (data == nullptr) return;
    std::free(data[0]);
    std::free(data);
}
