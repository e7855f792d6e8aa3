#include "png_floor.h"

#include <png.h>
#include <unistd.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>

#include "libpng_encode.h"

bool read_png16(const char* path, int& width, int& height, std::vector<uint16_t>& samples)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_bit_depth(png, info) != 16 || png_get_channels(png, info) != 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_set_swap(png);  // to host order on little-endian machines
    samples.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; y++)
        png_read_row(
            png, reinterpret_cast<png_bytep>(samples.data() + static_cast<size_t>(y) * width * 4),
            nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

int time_png_floor(const char* program, const char* output,
                   const std::function<bool(std::string& error)>& decode)
{
    int width = 0, height = 0;
    std::vector<uint16_t> samples;
    if (!read_png16(output, width, height, samples)) {
        std::fprintf(stderr, "%s: %s is not a 16-bit RGBA PNG\n", program, output);
        return 1;
    }
    const std::string out = std::string(output) + ".floor.png";
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!decode(error)) {
        std::fputs(error.c_str(), stderr);
        return 1;
    }
    std::FILE* o = std::fopen(out.c_str(), "wb");
    if (!o || !libpng_encode(o, width, height, 16, 4, samples.data()) || std::fflush(o) != 0 ||
        fsync(fileno(o)) != 0 || std::fclose(o) != 0)
        return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::remove(out.c_str());
    std::printf("%.6f\n", seconds);
    return 0;
}
