#include "libpng_encode.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace
{

[[noreturn]] void on_png_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
void on_png_warning(png_structp, png_const_charp) {}

int color_type_of(int channels)
{
    switch (channels) {
        case 1:
            return PNG_COLOR_TYPE_GRAY;
        case 3:
            return PNG_COLOR_TYPE_RGB;
        default:
            return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

// The steps libpng may leave by longjmp, which returns false here; the row
// buffer, of one row's bytes, belongs to the caller.
bool write_rows(png_structp png, png_infop info, std::FILE* f, int width, int height, int depth,
                int channels, const uint16_t* samples, png_bytep row)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    // Fast, fixed settings: one filter for every row, a low zlib level.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 2);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 depth, color_type_of(channels), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const size_t row_samples = static_cast<size_t>(width) * channels;
    for (int y = 0; y < height; y++) {
        const uint16_t* in = samples + static_cast<size_t>(y) * row_samples;
        if (depth == 16) {
            for (size_t i = 0; i < row_samples; i++) {
                row[2 * i] = static_cast<png_byte>(in[i] >> 8);
                row[2 * i + 1] = static_cast<png_byte>(in[i] & 0xff);
            }
        } else {
            for (size_t i = 0; i < row_samples; i++) row[i] = static_cast<png_byte>(in[i]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool libpng_encode(std::FILE* f, int width, int height, int depth, int channels,
                   const uint16_t* samples)
{
    if (f == nullptr || width < 1 || height < 1 || (depth != 8 && depth != 16) ||
        (channels != 1 && channels != 3 && channels != 4) || samples == nullptr)
        return false;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<size_t>(width) * channels * (depth == 16 ? 2 : 1));
    bool ok = info != nullptr &&
              write_rows(png, info, f, width, height, depth, channels, samples, row.data());
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return ok && std::fflush(f) == 0 && !std::ferror(f);
}
