#include "image_files.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <fitsio.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

picture first_channels(const picture& p, int channels)
{
    picture q{p.width, p.height, channels, {}};
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            for (int c = 0; c < channels; c++) q.samples.push_back(p.at(x, y, c));
    return q;
}

std::string pnm_bytes(const picture& p, int maxval)
{
    std::string s = std::string(p.channels == 1 ? "P5" : "P6") + "\n" + std::to_string(p.width) +
                    " " + std::to_string(p.height) + "\n" + std::to_string(maxval) + "\n";
    for (const double v : p.samples) {
        const unsigned u = static_cast<unsigned>(v);
        if (maxval > 255) s.push_back(static_cast<char>(u >> 8));
        s.push_back(static_cast<char>(u & 0xff));
    }
    return s;
}

namespace
{

struct png_file {
    std::FILE* f = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Opens the file and libpng's writer; false when either can't be had.
bool open_png(const std::string& path, png_file& w)
{
    w.f = std::fopen(path.c_str(), "wb");
    if (w.f == nullptr) return false;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    w.info = w.png != nullptr ? png_create_info_struct(w.png) : nullptr;
    if (w.info == nullptr) return false;
    png_init_io(w.png, w.f);
    return true;
}

bool close_png(png_file& w)
{
    png_destroy_write_struct(&w.png, &w.info);
    return w.f != nullptr && std::fclose(w.f) == 0;
}

// Packs a row of samples of `bits` each, most significant first.
std::vector<png_byte> pack_row(const std::vector<unsigned>& values, int bits)
{
    std::vector<png_byte> row;
    if (bits == 16) {
        for (const unsigned v : values) {
            row.push_back(static_cast<png_byte>(v >> 8));
            row.push_back(static_cast<png_byte>(v & 0xff));
        }
        return row;
    }
    row.assign((values.size() * bits + 7) / 8, 0);
    for (size_t i = 0; i < values.size(); i++) {
        const size_t bit = i * bits;
        row[bit / 8] |= static_cast<png_byte>(values[i] << (8 - bits - bit % 8));
    }
    return row;
}

// libpng leaves by longjmp on failure: nothing here needs freeing.
bool write_packed(png_file& w, int width, int height, int bits, int type, bool interlaced,
                  png_bytepp rows)
{
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_IHDR(w.png, w.info, width, height, bits, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows);
    png_write_end(w.png, nullptr);
    return true;
}

bool write_png_rows(png_file& w, int width, int height, int bits, int type, bool interlaced,
                    const std::vector<std::vector<unsigned>>& rows)
{
    std::vector<std::vector<png_byte>> packed;
    std::vector<png_bytep> pointers;
    for (const auto& r : rows) packed.push_back(pack_row(r, bits));
    for (auto& r : packed) pointers.push_back(r.data());
    return write_packed(w, width, height, bits, type, interlaced, pointers.data());
}

int png_type(int channels)
{
    switch (channels) {
        case 1:
            return PNG_COLOR_TYPE_GRAY;
        case 2:
            return PNG_COLOR_TYPE_GRAY_ALPHA;
        case 3:
            return PNG_COLOR_TYPE_RGB;
        default:
            return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

}  // namespace

bool write_png_file(const std::string& path, const picture& p, int bits, bool interlaced)
{
    std::vector<std::vector<unsigned>> rows(p.height);
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            for (int c = 0; c < p.channels; c++)
                rows[y].push_back(static_cast<unsigned>(p.at(x, y, c)));
    png_file w;
    bool ok = open_png(path, w) &&
              write_png_rows(w, p.width, p.height, bits, png_type(p.channels), interlaced, rows);
    return close_png(w) && ok;
}

bool write_palette_png(const std::string& path, int width, int height, int bits,
                       const std::vector<unsigned char>& indices,
                       const std::vector<unsigned char>& palette, bool transparency)
{
    png_file w;
    if (!open_png(path, w)) {
        close_png(w);
        return false;
    }
    std::vector<png_color> colours;
    for (size_t i = 0; i + 2 < palette.size(); i += 3)
        colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
    std::vector<png_byte> alpha(colours.size());
    for (size_t i = 0; i < alpha.size(); i++) alpha[i] = static_cast<png_byte>(i * 37);
    png_set_PLTE(w.png, w.info, colours.data(), static_cast<int>(colours.size()));
    if (transparency)
        png_set_tRNS(w.png, w.info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    std::vector<std::vector<unsigned>> rows(height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) rows[y].push_back(indices[y * width + x]);
    const bool ok = write_png_rows(w, width, height, bits, PNG_COLOR_TYPE_PALETTE, false, rows);
    return close_png(w) && ok;
}

namespace
{

int quiet_tiff(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

template <typename T>
std::vector<unsigned char> as_bytes(const std::vector<double>& v)
{
    std::vector<unsigned char> bytes(v.size() * sizeof(T));
    for (size_t i = 0; i < v.size(); i++) {
        const T t = static_cast<T>(v[i]);
        std::memcpy(bytes.data() + i * sizeof(T), &t, sizeof(T));
    }
    return bytes;
}

// The picture's samples of one plane (all channels when `plane` < 0), in
// the rectangle x0...x0+w, y0...y0+h, zero beyond the picture.
std::vector<double> block_of(const picture& p, int plane, int x0, int y0, int w, int h)
{
    std::vector<double> v;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            for (int c = plane < 0 ? 0 : plane; c < (plane < 0 ? p.channels : plane + 1); c++)
                v.push_back(x < p.width && y < p.height ? p.at(x, y, c) : 0);
    return v;
}

std::vector<unsigned char> tiff_bytes(const std::vector<double>& v, const tiff_options& o)
{
    if (o.real) return as_bytes<float>(v);
    if (o.bits == 8) return as_bytes<uint8_t>(v);
    if (o.bits == 16) return as_bytes<uint16_t>(v);
    return as_bytes<uint32_t>(v);
}

}  // namespace

bool write_tiff_file(const std::string& path, const picture& p, const tiff_options& o)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet_tiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet_tiff, nullptr);
    TIFF* tif = TIFFOpenExt(path.c_str(), o.big_endian ? "wb" : "wl", options);
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) return false;
    const int planes = o.planar ? p.channels : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(p.channels));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(o.real ? 32 : o.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, o.real ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 p.channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, o.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    const uint16_t compression = o.coding == tiff_coding::lzw       ? COMPRESSION_LZW
                                 : o.coding == tiff_coding::deflate ? COMPRESSION_ADOBE_DEFLATE
                                                                    : COMPRESSION_NONE;
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (p.channels == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    bool ok = true;
    if (o.tiled) {
        const int t = 16;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, t);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, t);
        for (int plane = 0; plane < planes; plane++)
            for (int y0 = 0; y0 < p.height; y0 += t)
                for (int x0 = 0; x0 < p.width; x0 += t) {
                    std::vector<unsigned char> b =
                        tiff_bytes(block_of(p, o.planar ? plane : -1, x0, y0, t, t), o);
                    const uint32_t tile = TIFFComputeTile(tif, x0, y0, 0, plane);
                    ok = ok && TIFFWriteEncodedTile(tif, tile, b.data(), b.size()) >= 0;
                }
    } else {
        const int rows = 8;
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
        const int strips = (p.height + rows - 1) / rows;
        for (int plane = 0; plane < planes; plane++)
            for (int s = 0; s < strips; s++) {
                const int h = std::min(rows, p.height - s * rows);
                std::vector<unsigned char> b =
                    tiff_bytes(block_of(p, o.planar ? plane : -1, 0, s * rows, p.width, h), o);
                ok = ok && TIFFWriteEncodedStrip(tif, plane * strips + s, b.data(), b.size()) >= 0;
            }
    }
    TIFFClose(tif);
    return ok;
}

bool write_fits_file(const std::string& path, const picture& p, const fits_options& o)
{
    fitsfile* fits = nullptr;
    int status = 0;
    const std::string name = "!" + path;  // replaces an existing file
    const int naxis = p.channels == 3 || o.planes_axis ? 3 : 2;
    long naxes[3] = {p.width, p.height, p.channels};
    fits_create_file(&fits, name.c_str(), &status);
    // A compressed image (unsigned 16 bits only here) takes physical values
    // and sets BZERO itself; a plain one is written raw, BZERO and BSCALE by
    // hand.
    const bool raw_values = !o.rice;
    if (o.rice) {
        fits_set_compression_type(fits, RICE_1, &status);
        fits_create_img(fits, USHORT_IMG, naxis, naxes, &status);
    } else {
        fits_create_img(fits, o.bitpix, naxis, naxes, &status);
        if (o.bzero != 0) fits_write_key_dbl(fits, "BZERO", o.bzero, -15, nullptr, &status);
        if (o.bscale != 1) fits_write_key_dbl(fits, "BSCALE", o.bscale, -15, nullptr, &status);
        fits_set_bscale(fits, 1, 0, &status);
    }
    if (o.top_down) fits_write_key_str(fits, "ROWORDER", "TOP-DOWN", nullptr, &status);
    fits_write_key_str(fits, "DATE-OBS", "2026-12-24T02:10:00", nullptr, &status);
    fits_write_key_dbl(fits, "EXPTIME", 0.025, -15, nullptr, &status);
    std::vector<double> values;
    for (int c = 0; c < p.channels; c++)
        for (int r = 0; r < p.height; r++) {
            const int y = o.top_down ? r : p.height - 1 - r;
            for (int x = 0; x < p.width; x++)
                values.push_back(raw_values ? (p.at(x, y, c) - o.bzero) / o.bscale : p.at(x, y, c));
        }
    if (o.rice) {
        // Compressed images take samples of their own type only.
        std::vector<unsigned short> samples(values.begin(), values.end());
        fits_write_img(fits, TUSHORT, 1, static_cast<LONGLONG>(samples.size()), samples.data(),
                       &status);
    } else {
        fits_write_img(fits, TDOUBLE, 1, static_cast<LONGLONG>(values.size()), values.data(),
                       &status);
    }
    fits_close_file(fits, &status);
    fits_clear_errmsg();
    return status == 0;
}

namespace
{

struct jpeg_failure {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

[[noreturn]] void jpeg_escape(j_common_ptr info)
{
    std::longjmp(static_cast<jpeg_failure*>(info->client_data)->escape, 1);
}

// libjpeg leaves these by longjmp on failure: nothing in them needs freeing.
bool compress(jpeg_compress_struct& info, jpeg_failure& failure, std::FILE* f, const picture& p,
              int quality, bool progressive, JSAMPLE* row)
{
    if (setjmp(failure.escape)) return false;
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = p.width;
    info.image_height = p.height;
    info.input_components = p.channels;
    info.in_color_space = p.channels == 1 ? JCS_GRAYSCALE : p.channels == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t n = static_cast<size_t>(p.width) * p.channels;
    for (int y = 0; y < p.height; y++) {
        for (size_t i = 0; i < n; i++) row[i] = static_cast<JSAMPLE>(p.samples[y * n + i]);
        JSAMPROW r = row;
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

bool decompress_header(jpeg_decompress_struct& info, jpeg_failure& failure, std::FILE* f)
{
    if (setjmp(failure.escape)) return false;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    return true;
}

// Decodes into `samples`, output_components a pixel.
bool decompress_rows(jpeg_decompress_struct& info, jpeg_failure& failure, JSAMPLE* samples)
{
    if (setjmp(failure.escape)) return false;
    jpeg_start_decompress(&info);
    const size_t n = static_cast<size_t>(info.image_width) * info.output_components;
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = samples + info.output_scanline * n;
        jpeg_read_scanlines(&info, &r, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

bool write_jpeg_file(const std::string& path, const picture& p, int quality, bool progressive)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    jpeg_compress_struct info{};
    jpeg_failure failure{};
    info.err = jpeg_std_error(&failure.manager);
    info.client_data = &failure;
    failure.manager.error_exit = jpeg_escape;
    std::vector<JSAMPLE> row(static_cast<size_t>(p.width) * p.channels);
    const bool ok = compress(info, failure, f, p, quality, progressive, row.data());
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0 && ok;
}

std::vector<unsigned char> libjpeg_rgb(const std::string& path)
{
    std::vector<unsigned char> rgb;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return rgb;
    jpeg_decompress_struct info{};
    jpeg_failure failure{};
    info.err = jpeg_std_error(&failure.manager);
    info.client_data = &failure;
    failure.manager.error_exit = jpeg_escape;
    std::vector<JSAMPLE> samples;
    if (decompress_header(info, failure, f)) {
        const int n = info.num_components == 1 ? 1 : 3;
        samples.resize(static_cast<size_t>(info.image_width) * info.image_height * n);
        if (decompress_rows(info, failure, samples.data())) {
            for (size_t i = 0; i < samples.size() / n; i++)
                for (int c = 0; c < 3; c++) rgb.push_back(samples[i * n + (n == 1 ? 0 : c)]);
        }
    }
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return rgb;
}

std::string png_without_texts(const std::string& png)
{
    std::string out = png.substr(0, 8);
    for (size_t at = 8; at + 12 <= png.size();) {
        const auto byte = [&](size_t i) {
            return static_cast<size_t>(static_cast<unsigned char>(png[i]));
        };
        const size_t length =
            byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        const std::string type = png.substr(at + 4, 4);
        if (type != "iTXt" && type != "tEXt") out += png.substr(at, 12 + length);
        at += 12 + length;
    }
    return out;
}
