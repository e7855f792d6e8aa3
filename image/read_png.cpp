// PNG files through libpng: every bit depth and colour type, palettes
// expanded, alpha dropped, interlaced files too.
#include <png.h>
#include <sys/stat.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "decoders.h"

namespace
{

// zlib's deflate expands its data at most about 1032 times.
constexpr uint64_t deflate_expansion = 1100;

struct png_context {
    std::FILE* file = nullptr;
    bool end_of_file = false;
    std::string message;  // libpng's, when it gave up
    decode_result result;
    std::vector<png_bytep> rows;
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message)
{
    auto* c = static_cast<png_context*>(png_get_error_ptr(png));
    c->message = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void read_png_bytes(png_structp png, png_bytep data, size_t length)
{
    auto* c = static_cast<png_context*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, c->file) != length) {
        c->end_of_file = true;
        png_error(png, "truncated");
    }
}

decode_result png_failure(const png_context& c)
{
    if (c.end_of_file || c.message == "Not enough image data") return damaged("truncated");
    if (c.message.find("CRC") != std::string::npos) return damaged("bad checksum");
    return damaged(c.message);
}

uint64_t file_size(std::FILE* f)
{
    struct stat st {
    };
    return fstat(fileno(f), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Asks libpng for 8-bit grey or RGB, or 16-bit in host byte order.
void request_layout(png_structp png, png_infop info)
{
    const int type = png_get_color_type(png, info);
    const int bits = png_get_bit_depth(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && bits < 8) png_set_expand_gray_1_2_4_to_8(png);
    if ((type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_strip_alpha(png);
    if (bits == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// The steps libpng may leave by longjmp. What they own lives in `c` and
// `out`, outside this frame. Kept out of line, so that the frame that calls
// setjmp below holds no object a longjmp could leave half-updated.
[[gnu::noinline]] void read_png_steps(png_structp png, png_infop info, png_context& c,
                                      decoded_image& out, const size_notice& notice)
{
    png_set_read_fn(png, &c, read_png_bytes);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const int channels = (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) ? 3 : 1;
    const int bytes = png_get_bit_depth(png, info) == 16 ? 2 : 1;
    c.result = check_size(width, height, static_cast<uint64_t>(channels * bytes), file_size(c.file),
                          deflate_expansion);
    if (c.result.failure != decode_failure::none) return;
    request_layout(png, info);
    if (notice) notice(static_cast<int>(width), static_cast<int>(height));
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.channels = channels;
    const size_t row_samples = static_cast<size_t>(width) * channels;
    c.rows.resize(height);
    if (bytes == 2) {
        out.type = sample_type::u16;
        out.max = 65535;
        out.u16.resize(row_samples * height);
        for (uint32_t y = 0; y < height; y++)
            c.rows[y] = reinterpret_cast<png_bytep>(out.u16.data() + y * row_samples);
    } else {
        out.type = sample_type::u8;
        out.max = 255;
        out.u8.resize(row_samples * height);
        for (uint32_t y = 0; y < height; y++) c.rows[y] = out.u8.data() + y * row_samples;
    }
    png_read_image(png, c.rows.data());
    png_read_end(png, nullptr);
}

// The steps above; false when libpng gave up by longjmp.
bool read_png_image(png_structp png, png_infop info, png_context& c, decoded_image& out,
                    const size_notice& notice)
{
    if (setjmp(png_jmpbuf(png))) return false;
    read_png_steps(png, info, c, out, notice);
    return true;
}

}  // namespace

decode_result decode_png(const char* path, decoded_image& out, const size_notice& notice)
{
    png_context c;
    c.file = std::fopen(path, "rb");
    if (c.file == nullptr) return damaged("cannot be read");
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    decode_result result{decode_failure::no_memory, ""};
    if (info != nullptr)
        result = read_png_image(png, info, c, out, notice) ? c.result : png_failure(c);
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::fclose(c.file);
    return result;
}
