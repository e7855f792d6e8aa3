#include "globe_files.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>

#include "png_write.h"
#include "run_program.h"

bool write_test_map(const std::string& path, const test_map& m, int depth,
                    const map_metadata* record)
{
    const double max = depth == 16 ? 65535 : 255;
    const size_t n = static_cast<size_t>(m.width) * m.height;
    std::vector<uint16_t> samples(n * 4);
    for (size_t p = 0; p < n; p++) {
        const bool data = m.data.empty() || m.data[p] != 0;
        for (int c = 0; c < 3; c++) {
            const double v = std::round(std::fmin(1.0, std::fmax(0.0, m.rgb[p * 3 + c])) * max);
            samples[p * 4 + c] = data ? static_cast<uint16_t>(v) : 0;
        }
        samples[p * 4 + 3] = data ? static_cast<uint16_t>(max) : 0;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = write_png(f, m.width, m.height, depth, 4, samples.data(), 1);
    if (std::fclose(f) != 0 || !ok) return false;
    if (record != nullptr)
        write_file(path + ".json", json_object(metadata_members(*record)) + "\n");
    return true;
}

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
