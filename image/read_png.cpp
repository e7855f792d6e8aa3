// PNG files through libpng: every bit depth and colour type, palettes
// expanded, alpha dropped or (when asked) kept, interlaced files too.
#include <png.h>
#include <sys/stat.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "decoders.h"
#include "png_bands.h"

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

// libpng's words for memory it or zlib could not have.
bool out_of_memory(const std::string& message)
{
    return message.find("memory") != std::string::npos ||
           message.find("Memory") != std::string::npos;
}

decode_result png_failure(const png_context& c)
{
    if (c.end_of_file || c.message == "Not enough image data") return damaged("truncated");
    if (out_of_memory(c.message)) return {decode_failure::no_memory, ""};
    if (c.message.find("CRC") != std::string::npos) return damaged("bad checksum");
    return damaged(c.message);
}

uint64_t file_size(std::FILE* f)
{
    struct stat st {
    };
    return fstat(fileno(f), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Whether the file carries alpha: an alpha channel or a transparent colour.
bool has_alpha(png_structp png, png_infop info)
{
    return (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
           png_get_valid(png, info, PNG_INFO_tRNS) != 0;
}

// Asks libpng for 8-bit grey or RGB, or 16-bit in host byte order, each
// followed by its alpha when `alpha` is set (a transparent colour becomes
// alpha 0, every other one full alpha).
void request_layout(png_structp png, png_infop info, bool alpha, size_t row_bytes)
{
    const int type = png_get_color_type(png, info);
    const int bits = png_get_bit_depth(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && bits < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (alpha && png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (!alpha && has_alpha(png, info)) png_set_strip_alpha(png);
    if (bits == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows the caller laid out must be what libpng is going to write.
    if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected row layout");
}

// The libpng steps, each of which may leave by longjmp: then it returns
// false, with libpng's message in `c`. They hold nothing that needs freeing.
bool read_png_header(png_structp png, png_infop info, png_context& c)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &c, read_png_bytes);
    // Sizes are checked against the file below, up to PNG's own limit.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    // The texts are passed over unread (a map's record is read apart): a
    // text chunk's length is not held to the file's, and libpng would take
    // memory for all it says.
    static constexpr png_byte texts[] = "iTXt\0tEXt\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, texts, 3);
    png_read_info(png, info);
    return true;
}

bool read_png_rows(png_structp png, png_infop info, bool alpha, size_t row_bytes, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png))) return false;
    request_layout(png, info, alpha, row_bytes);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Reads row by row into `row`, handing each to the sink.
bool stream_png_rows(png_structp png, png_infop info, bool alpha, size_t row_bytes, png_bytep row,
                     const row_sink& sink, int height)
{
    if (setjmp(png_jmpbuf(png))) return false;
    request_layout(png, info, alpha, row_bytes);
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
    const size_t row_samples = static_cast<size_t>(out.width) * samples_per_pixel(out);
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
                             const decode_request& request)
{
    if (!read_png_header(png, info, c)) return png_failure(c);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const int channels = (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) ? 3 : 1;
    const int bytes = png_get_bit_depth(png, info) == 16 ? 2 : 1;
    const decode_result size = check_size(width, height, static_cast<uint64_t>(channels * bytes),
                                          file_size(c.file), deflate_expansion);
    if (size.failure != decode_failure::none) return size;
    if (request.notice) request.notice(static_cast<int>(width), static_cast<int>(height));
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.channels = channels;
    out.alpha = request.keep_alpha && has_alpha(png, info);
    out.type = bytes == 2 ? sample_type::u16 : sample_type::u8;
    out.max = bytes == 2 ? 65535 : 255;
    if (request.header_only) return decoded_ok();
    const size_t row_bytes = static_cast<size_t>(width) * samples_per_pixel(out) * bytes;
    const row_sink* sink = request.sink;
    if (sink != nullptr && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        if (!sink->begin(out)) return {decode_failure::no_memory, ""};
        std::vector<unsigned char> row(row_bytes);
        return stream_png_rows(png, info, out.alpha, row_bytes, row.data(), *sink, out.height)
                   ? decoded_ok()
                   : png_failure(c);
    }
    std::vector<png_bytep> rows;
    lay_out_rows(out, bytes, rows);
    return read_png_rows(png, info, out.alpha, row_bytes, rows.data()) ? decoded_ok()
                                                                       : png_failure(c);
}

}  // namespace

decode_result decode_png(const char* path, decoded_image& out, const decode_request& request)
{
    png_context c;
    c.file = std::fopen(path, "rb");
    if (c.file == nullptr) return damaged("cannot be read");
    // A file of bands (as the suite writes them) is inflated band by band,
    // on threads; any other, and one that breaks its promise, through libpng.
    decode_request plain = request;
    try {
        const png_bands_read bands = decode_png_bands(path, file_size(c.file), out, request);
        if (bands.decoded) {
            std::fclose(c.file);
            return decoded_ok();
        }
        if (bands.noticed) plain.notice = nullptr;
    } catch (const std::bad_alloc&) {
        out = decoded_image{};
        std::fclose(c.file);
        return {decode_failure::no_memory, ""};
    }
    out = decoded_image{};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    decode_result result{decode_failure::no_memory, ""};
    try {
        if (info != nullptr) result = read_png_image(png, info, c, out, plain);
    } catch (const std::bad_alloc&) {
        out = decoded_image{};
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::fclose(c.file);
    return result;
}
