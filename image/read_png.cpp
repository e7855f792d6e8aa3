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

// The libpng steps, each of which may leave by longjmp: then it returns
// false, with libpng's message in `c`. They hold nothing that needs freeing.
bool read_png_header(png_structp png, png_infop info, png_context& c)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &c, read_png_bytes);
    // Sizes are checked against the file below, up to PNG's own limit.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    return true;
}

bool read_png_rows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png))) return false;
    request_layout(png, info);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Reads row by row into `row`, handing each to the sink.
bool stream_png_rows(png_structp png, png_infop info, png_bytep row, const row_sink& sink,
                     int height)
{
    if (setjmp(png_jmpbuf(png))) return false;
    request_layout(png, info);
    for (int y = 0; y < height; y++) {
        png_read_row(png, row, nullptr);
        sink.rows(y, 1, row);
    }
    png_read_end(png, nullptr);
    return true;
}

// Sizes the samples of `out` and points a row at each of its rows.
void lay_out_rows(decoded_image& out, int bytes, std::vector<png_bytep>& rows)
{
    const size_t row_samples = static_cast<size_t>(out.width) * out.channels;
    rows.resize(static_cast<size_t>(out.height));
    if (bytes == 2) {
        out.u16.resize(row_samples * out.height);
        for (size_t y = 0; y < rows.size(); y++)
            rows[y] = reinterpret_cast<png_bytep>(out.u16.data() + y * row_samples);
    } else {
        out.u8.resize(row_samples * out.height);
        for (size_t y = 0; y < rows.size(); y++) rows[y] = out.u8.data() + y * row_samples;
    }
}

decode_result read_png_image(png_structp png, png_infop info, png_context& c, decoded_image& out,
                             const size_notice& notice, const row_sink* sink)
{
    if (!read_png_header(png, info, c)) return png_failure(c);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const int channels = (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) ? 3 : 1;
    const int bytes = png_get_bit_depth(png, info) == 16 ? 2 : 1;
    const decode_result size = check_size(width, height, static_cast<uint64_t>(channels * bytes),
                                          file_size(c.file), deflate_expansion);
    if (size.failure != decode_failure::none) return size;
    if (notice) notice(static_cast<int>(width), static_cast<int>(height));
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.channels = channels;
    out.type = bytes == 2 ? sample_type::u16 : sample_type::u8;
    out.max = bytes == 2 ? 65535 : 255;
    if (sink != nullptr && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        if (!sink->begin(out)) return {decode_failure::no_memory, ""};
        std::vector<unsigned char> row(static_cast<size_t>(width) * channels * bytes);
        return stream_png_rows(png, info, row.data(), *sink, out.height) ? decoded_ok()
                                                                         : png_failure(c);
    }
    std::vector<png_bytep> rows;
    lay_out_rows(out, bytes, rows);
    return read_png_rows(png, info, rows.data()) ? decoded_ok() : png_failure(c);
}

}  // namespace

decode_result decode_png(const char* path, decoded_image& out, const size_notice& notice,
                         const row_sink* sink)
{
    png_context c;
    c.file = std::fopen(path, "rb");
    if (c.file == nullptr) return damaged("cannot be read");
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    decode_result result{decode_failure::no_memory, ""};
    if (info != nullptr) result = read_png_image(png, info, c, out, notice, sink);
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::fclose(c.file);
    return result;
}
