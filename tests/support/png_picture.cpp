#include "png_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

png_picture read_png_picture(const std::string& path)
{
    png_picture d;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return d;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        d.ok = false;
        return d;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    d.width = static_cast<int>(png_get_image_width(png, info));
    d.height = static_cast<int>(png_get_image_height(png, info));
    d.depth = png_get_bit_depth(png, info);
    d.channels = png_get_channels(png, info);
    row.resize(png_get_rowbytes(png, info));
    const size_t row_samples = static_cast<size_t>(d.width) * d.channels;
    d.samples.reserve(row_samples * d.height);
    for (int y = 0; y < d.height; y++) {
        png_read_row(png, row.data(), nullptr);
        for (size_t i = 0; i < row_samples; i++)
            d.samples.push_back(
                d.depth == 16 ? static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]) : row[i]);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    d.ok = true;
    return d;
}
