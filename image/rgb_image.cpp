#include "rgb_image.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "raster_memory.h"

namespace
{

void release(rgb_image& img)
{
    if (img.rows != nullptr) {
        if (img.taken.empty())
            raster_free(img.rows[0],
                        static_cast<size_t>(img.width) * img.height * sizeof(rgb_pixel));
        img.taken = raster_vector<unsigned char>();
        std::free(img.rows);
    }
    img.rows = nullptr;
    img.width = 0;
    img.height = 0;
}

}  // namespace

rgb_image::rgb_image(rgb_image&& other) noexcept
    : width(std::exchange(other.width, 0)),
      height(std::exchange(other.height, 0)),
      rows(std::exchange(other.rows, nullptr)),
      taken(std::move(other.taken))
{
}

rgb_image& rgb_image::operator=(rgb_image&& other) noexcept
{
    if (this != &other) {
        release(*this);
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
        rows = std::exchange(other.rows, nullptr);
        taken = std::move(other.taken);
    }
    return *this;
}

rgb_image::~rgb_image()
{
    release(*this);
}

rgb_image make_rgb_image(int width, int height)
{
    rgb_image img;
    if (width <= 0 || height <= 0) return img;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    if (w > SIZE_MAX / 3 / h) return img;
    if (h > SIZE_MAX / sizeof(rgb_pixel*)) return img;

    rgb_pixel** rows = static_cast<rgb_pixel**>(std::malloc(h * sizeof(rgb_pixel*)));
    if (rows == nullptr) return img;
    // Zeroed as allocated; the map relies on starting black.
    rgb_pixel* block = static_cast<rgb_pixel*>(raster_alloc(w * h * sizeof(rgb_pixel)));
    if (block == nullptr) {
        std::free(rows);
        return img;
    }
    for (size_t y = 0; y < h; y++) rows[y] = block + y * w;
    img.rows = rows;
    img.width = width;
    img.height = height;
    return img;
}

rgb_image rgb_image_of(raster_vector<unsigned char>&& samples, int width, int height)
{
    rgb_image img;
    if (width <= 0 || height <= 0) return img;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    if (w > SIZE_MAX / 3 / h || samples.size() != w * h * 3) return img;
    rgb_pixel** rows = static_cast<rgb_pixel**>(std::malloc(h * sizeof(rgb_pixel*)));
    if (rows == nullptr) return img;
    img.taken = std::move(samples);
    rgb_pixel* block = reinterpret_cast<rgb_pixel*>(img.taken.data());
    for (size_t y = 0; y < h; y++) rows[y] = block + y * w;
    img.rows = rows;
    img.width = width;
    img.height = height;
    return img;
}
