#include "read_map_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "netpbm_to_store.h"
#include "read_image.h"

namespace
{

constexpr unsigned char png_magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr long max_side = 1 << 20;
constexpr long long max_pixels = 1LL << 31;

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

bool fail(std::string& error, const char* path, const char* why)
{
    error = std::string("Cannot read map ") + path + ": " + why + ".\n";
    return false;
}

bool is_png(std::FILE* f)
{
    unsigned char head[8];
    const bool png = std::fread(head, 1, 8, f) == 8 && std::memcmp(head, png_magic, 8) == 0;
    std::rewind(f);
    return png;
}

bool size_ok(long width, long height)
{
    return width >= 1 && height >= 1 && width <= max_side && height <= max_side &&
           static_cast<long long>(width) * height <= max_pixels;
}

// libpng reports errors through a callback; the message is kept and the
// read unwinds with longjmp to the one setjmp in the caller.
struct png_reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[128] = "not a readable PNG file";
    ~png_reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

void png_error_text(png_structp png, png_const_charp text)
{
    auto* r = static_cast<png_reader*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", text);
    png_longjmp(png, 1);
}
void png_warning_quiet(png_structp, png_const_charp) {}

// Sizes the raster's buffers for the map (every sample is written after).
void set_size(map_raster& out, const map_image_info& info)
{
    const size_t n = static_cast<size_t>(info.width) * static_cast<size_t>(info.height);
    out.width = info.width;
    out.height = info.height;
    out.depth = info.depth;
    if (info.depth == 16) {
        out.rgb8 = {};
        out.rgb16.resize(3 * n);
    } else {
        out.rgb16 = {};
        out.rgb8.resize(3 * n);
    }
    out.data.resize(n);
}

// Stores a sample given on 0...65535 (an 8-bit one as v * 257).
inline void put_sample(map_raster& out, size_t k, uint16_t v)
{
    if (out.depth == 16) {
        out.rgb16[k] = v;
    } else {
        out.rgb8[k] = static_cast<uint8_t>(v >> 8);
    }
}

// Reads a PNG. With `out` null only the header is read into info.
bool read_png(std::FILE* f, const char* path, map_image_info& info, map_raster* out,
              std::string& error)
{
    png_reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, png_error_text, png_warning_quiet);
    if (r.png == nullptr) return fail(error, path, "out of memory");
    r.info = png_create_info_struct(r.png);
    if (r.info == nullptr) return fail(error, path, "out of memory");
    // Everything that owns memory lives before the setjmp, so that an error
    // unwinding to it leaves nothing behind.
    std::vector<png_bytep> rows;
    std::vector<uint16_t> line;
    std::vector<uint16_t> whole;
    if (setjmp(png_jmpbuf(r.png))) return fail(error, path, r.message);
    png_init_io(r.png, f);
    png_set_user_limits(r.png, max_side, max_side);
    png_read_info(r.png, r.info);
    const long width = static_cast<long>(png_get_image_width(r.png, r.info));
    const long height = static_cast<long>(png_get_image_height(r.png, r.info));
    if (!size_ok(width, height)) return fail(error, path, "image size out of range");
    const int bit_depth = png_get_bit_depth(r.png, r.info);
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.depth = bit_depth == 16 ? 16 : 8;
    if (out == nullptr) return true;

    const int color = png_get_color_type(r.png, r.info);
    const bool has_alpha =
        (color & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    png_set_expand(r.png);  // palette to RGB, low grey depths to 8, tRNS to alpha
    png_set_gray_to_rgb(r.png);
    if (!has_alpha) png_set_add_alpha(r.png, 0xFFFF, PNG_FILLER_AFTER);
    if (bit_depth < 16) png_set_expand_16(r.png);
    const uint16_t probe = 1;
    if (*reinterpret_cast<const unsigned char*>(&probe) == 1) png_set_swap(r.png);  // host order
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(width) * 8)
        return fail(error, path, "unexpected PNG layout");

    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    set_size(*out, info);
    // Whole RGBA rows are needed only for interlaced files; others go row by row.
    const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    if (interlaced) {
        whole.assign(n * 4, 0);
        rows.resize(height);
        for (long y = 0; y < height; y++)
            rows[y] =
                reinterpret_cast<png_bytep>(whole.data() + static_cast<size_t>(y) * width * 4);
        png_read_image(r.png, rows.data());
    }
    line.assign(static_cast<size_t>(width) * 4, 0);
    for (long y = 0; y < height; y++) {
        const uint16_t* src;
        if (interlaced) {
            src = whole.data() + static_cast<size_t>(y) * width * 4;
        } else {
            png_read_row(r.png, reinterpret_cast<png_bytep>(line.data()), nullptr);
            src = line.data();
        }
        const size_t first = static_cast<size_t>(y) * width;
        uint8_t* mask = out->data.data() + first;
        for (long x = 0; x < width; x++) {
            for (int c = 0; c < 3; c++) put_sample(*out, 3 * (first + x) + c, src[4 * x + c]);
            mask[x] = has_alpha ? src[4 * x + 3] != 0
                                : (src[4 * x] | src[4 * x + 1] | src[4 * x + 2]) != 0;
        }
    }
    return true;
}

// Any other format through the frame reader; black pixels are no data.
// Netpbm headers are read on their own when only the size is wanted.
bool read_other(std::FILE* f, const char* path, map_image_info& info, map_raster* out,
                std::string& error)
{
    ppm_header h;
    if (out == nullptr && read_ppm_header(f, h) == ppm_status::ok) {
        if (!size_ok(h.width, h.height)) return fail(error, path, "image size out of range");
        info.width = h.width;
        info.height = h.height;
        info.depth = h.maxval > 255 ? 16 : 8;
        return true;
    }
    frame full;
    if (!read_frame(path, full, error)) return false;
    info.width = full.width;
    info.height = full.height;
    info.depth = full.depth == 16 ? 16 : 8;
    if (out == nullptr) return true;
    set_size(*out, info);
    const size_t n = static_cast<size_t>(full.width) * static_cast<size_t>(full.height);
    for (size_t k = 0; k < n; k++) {
        const uint16_t* p = &full.rgb[3 * k];
        // An 8-bit source is held as v * 257; the rounding keeps v.
        for (int c = 0; c < 3; c++)
            if (out->depth == 16) {
                out->rgb16[3 * k + c] = p[c];
            } else {
                out->rgb8[3 * k + c] = static_cast<uint8_t>((p[c] + 128) / 257);
            }
        out->data[k] = (p[0] | p[1] | p[2]) != 0;
    }
    return true;
}

bool read_any(const char* path, map_image_info& info, map_raster* out, std::string& error)
{
    file_ptr f(std::fopen(path, "rb"));
    if (!f) return fail(error, path, "cannot open file");
    if (is_png(f.get())) return read_png(f.get(), path, info, out, error);
    return read_other(f.get(), path, info, out, error);
}

}  // namespace

bool read_map_info(const char* path, map_image_info& info, std::string& error)
{
    return read_any(path, info, nullptr, error);
}

bool read_map_image(const char* path, map_raster& out, std::string& error)
{
    map_image_info info;
    return read_any(path, info, &out, error);
}
