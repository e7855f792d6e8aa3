// Texture images from files: binary Netpbm and PNG, read with their own small readers (the
// test scenes do not go through the suite's decoders, which they test).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "spheroid_texture.h"

namespace spheroid
{
namespace
{

constexpr long long max_texture_pixels = 1ll << 28;

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// The next header number of a Netpbm file, after white space and comments.
bool pnm_number(std::FILE* f, long long& v)
{
    int ch = std::fgetc(f);
    while (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '#') {
        if (ch == '#')
            while (ch != '\n' && ch != EOF) ch = std::fgetc(f);
        ch = std::fgetc(f);
    }
    if (ch < '0' || ch > '9') return false;
    v = 0;
    while (ch >= '0' && ch <= '9') {
        v = v * 10 + (ch - '0');
        if (v > 1000000000ll) return false;
        ch = std::fgetc(f);
    }
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

std::string read_pnm(std::FILE* f, const std::string& path, texture_image& out)
{
    const int p = std::fgetc(f), kind = std::fgetc(f);
    long long w = 0, h = 0, maxval = 0;
    if (p != 'P' || (kind != '5' && kind != '6') || !pnm_number(f, w) || !pnm_number(f, h) ||
        !pnm_number(f, maxval))
        return path + ": not a binary PPM or PGM file";
    if (w < 1 || h < 1 || w * h > max_texture_pixels || maxval < 1 || maxval > 65535)
        return path + ": size or maxval out of range";
    const int channels = kind == '6' ? 3 : 1, bytes = maxval > 255 ? 2 : 1;
    const std::size_t n = static_cast<std::size_t>(w * h) * channels;
    std::vector<unsigned char> raw(n * bytes);
    if (std::fread(raw.data(), 1, raw.size(), f) != raw.size()) return path + ": truncated";
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgb.resize(static_cast<std::size_t>(w * h) * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w * h); ++i)
        for (int c = 0; c < 3; ++c) {
            const std::size_t s = i * channels + (channels == 3 ? c : 0);
            const unsigned v = bytes == 2 ? (raw[2 * s] << 8u) | raw[2 * s + 1] : raw[s];
            out.rgb[i * 3 + c] = static_cast<double>(v) / static_cast<double>(maxval);
        }
    return {};
}

struct png_reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~png_reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The header, with the transforms that give 8- or 16-bit RGB rows. False on a damaged file.
bool png_header(png_reader& r, std::FILE* f, png_uint_32& w, png_uint_32& h, int& depth,
                std::size_t& rowbytes)
{
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, f);
    png_read_info(r.png, r.info);
    png_set_expand(r.png);  // palette, low-bit grey and tRNS to plain samples
    png_set_strip_alpha(r.png);
    png_set_gray_to_rgb(r.png);
    png_read_update_info(r.png, r.info);
    w = png_get_image_width(r.png, r.info);
    h = png_get_image_height(r.png, r.info);
    depth = png_get_bit_depth(r.png, r.info);
    rowbytes = png_get_rowbytes(r.png, r.info);
    return true;
}

// The rows into memory the caller holds. False on a damaged file.
bool png_rows(png_reader& r, png_bytep* rows)
{
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_image(r.png, rows);
    return true;
}

std::string read_png(std::FILE* f, const std::string& path, texture_image& out)
{
    png_reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!r.png) return path + ": out of memory";
    r.info = png_create_info_struct(r.png);
    if (!r.info) return path + ": out of memory";
    png_uint_32 w = 0, h = 0;
    int depth = 0;
    std::size_t rowbytes = 0;
    if (!png_header(r, f, w, h, depth, rowbytes)) return path + ": damaged PNG file";
    if (w < 1 || h < 1 || static_cast<long long>(w) * h > max_texture_pixels)
        return path + ": image too large";
    if (rowbytes != static_cast<std::size_t>(w) * 3 * (depth == 16 ? 2 : 1))
        return path + ": unexpected PNG layout";
    std::vector<unsigned char> data(rowbytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = data.data() + rowbytes * y;
    if (!png_rows(r, rows.data())) return path + ": damaged PNG file";
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    const double top = depth == 16 ? 65535.0 : 255.0;
    for (std::size_t i = 0; i < out.rgb.size(); ++i) {
        const unsigned v = depth == 16 ? (data[2 * i] << 8u) | data[2 * i + 1] : data[i];
        out.rgb[i] = v / top;
    }
    return {};
}

}  // namespace

std::string read_texture_image(const std::string& path, texture_image& out)
{
    file_ptr f(std::fopen(path.c_str(), "rb"));
    if (!f) return path + ": cannot open";
    unsigned char sig[8] = {0};
    const std::size_t got = std::fread(sig, 1, 8, f.get());
    std::rewind(f.get());
    texture_image img;
    std::string problem;
    if (got == 8 && png_sig_cmp(sig, 0, 8) == 0)
        problem = read_png(f.get(), path, img);
    else
        problem = read_pnm(f.get(), path, img);
    if (problem.empty()) out = std::move(img);
    return problem;
}

}  // namespace spheroid
