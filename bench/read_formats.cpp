// Decode speed of the image reader against the codec library alone: a
// 4000 x 3000 16-bit RGB picture as uncompressed TIFF, LZW TIFF and PNG,
// read into a frame and into the 8-bit store, next to libtiff or libpng
// decoding the same file into a plain buffer.
//
//   read_formats DIR [RUNS]     (writes its files in DIR; default 7 runs)
//
// Prints the table (best of RUNS) and exits 1 when either read costs more
// than 1.2 times the library alone.
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "png_write.h"
#include "read_image.h"

namespace
{

constexpr int width = 4000, height = 3000;
constexpr double target = 1.2;

// A planet-like scene: smooth bands with sensor noise in the low bits.
std::vector<uint16_t> scene()
{
    std::vector<uint16_t> s(static_cast<size_t>(width) * height * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < 3; c++) {
                noise = noise * 1664525u + 1013904223u;
                const int dx = x - width / 2, dy = y - height / 2;
                const bool disk = dx * dx + dy * dy < 1400 * 1400;
                const int band = disk ? 20000 + ((y / 37) % 5) * 6000 + c * 3000 : 800;
                s[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<uint16_t>(band + (noise >> 24));
            }
    return s;
}

int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

TIFF* open_tiff(const std::string& path, const char* mode)
{
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(o, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(o, quiet, nullptr);
    TIFF* tif = TIFFOpenExt(path.c_str(), mode, o);
    TIFFOpenOptionsFree(o);
    return tif;
}

bool write_tiff(const std::string& path, const std::vector<uint16_t>& s, uint16_t compression)
{
    TIFF* tif = open_tiff(path, "w");
    if (tif == nullptr) return false;
    const int rows = 16;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_LZW) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
    const size_t row = static_cast<size_t>(width) * 3;
    bool ok = true;
    for (int y = 0, strip = 0; y < height; y += rows, strip++) {
        const int n = std::min(rows, height - y);
        ok = ok && TIFFWriteEncodedStrip(tif, strip, const_cast<uint16_t*>(s.data() + y * row),
                                         static_cast<tmsize_t>(n * row * 2)) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// libtiff alone: every strip decoded into one buffer.
bool tiff_alone(const std::string& path)
{
    TIFF* tif = open_tiff(path, "r");
    if (tif == nullptr) return false;
    const tmsize_t strip = TIFFStripSize(tif);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    uint16_t* buffer = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(width) * height * 6));
    bool ok = buffer != nullptr;
    tmsize_t at = 0;
    for (uint32_t s = 0; ok && s < strips; s++) {
        const tmsize_t n =
            TIFFReadEncodedStrip(tif, s, reinterpret_cast<char*>(buffer) + at, strip);
        ok = n > 0;
        at += n;
    }
    std::free(buffer);
    TIFFClose(tif);
    return ok;
}

// libpng alone: the image decoded into one buffer, in host byte order.
bool png_rows(png_structp png, png_infop info, std::FILE* f, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_swap(png);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

bool png_alone(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const size_t row = static_cast<size_t>(width) * 6;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(row * height));
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; y++) rows[y] = buffer + y * row;
    const bool ok = buffer != nullptr && png_rows(png, info, f, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(buffer);
    std::fclose(f);
    return ok;
}

bool frame_read(const std::string& path)
{
    frame f;
    std::string error;
    return read_frame(path.c_str(), f, error) && f.width == width;
}

bool rgb8_read(const std::string& path)
{
    rgb_image img;
    std::string error;
    return read_rgb8(path.c_str(), img, error) && img.width == width;
}

double elapsed_ms(const std::function<bool()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    if (!step()) return -1;
    const std::chrono::duration<double, std::milli> t = std::chrono::steady_clock::now() - start;
    return t.count();
}

// The best wall time of each step over `runs` rounds, the steps taking
// turns in every round so that a busy moment of the machine hits them alike;
// negative when a step fails.
std::vector<double> best_ms(const std::vector<std::function<bool()>>& steps, int runs)
{
    std::vector<double> best(steps.size(), 1e30);
    for (int r = 0; r < runs; r++) {
        for (size_t i = 0; i < steps.size(); i++) {
            const double t = elapsed_ms(steps[i]);
            if (t < 0) return std::vector<double>(steps.size(), -1);
            best[i] = std::min(best[i], t);
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: read_formats DIR [RUNS]\n", stderr);
        return 1;
    }
    const std::string dir = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::vector<uint16_t> s = scene();
    struct file {
        const char* label;
        std::string path;
        bool (*alone)(const std::string&);
        const char* library;
    } files[] = {
        {"TIFF, uncompressed", dir + "/scene.tif", tiff_alone, "libtiff"},
        {"TIFF, LZW", dir + "/scene_lzw.tif", tiff_alone, "libtiff"},
        {"PNG", dir + "/scene.png", png_alone, "libpng"},
    };
    bool written = write_tiff(files[0].path, s, COMPRESSION_NONE) &&
                   write_tiff(files[1].path, s, COMPRESSION_LZW);
    std::FILE* png = std::fopen(files[2].path.c_str(), "wb");
    written = written && png != nullptr && write_png(png, width, height, 16, 3, s.data(), 1);
    if (png != nullptr) std::fclose(png);
    if (!written) {
        std::fputs("read_formats: cannot write the test files\n", stderr);
        return 1;
    }

    std::printf("Reading a %d x %d 16-bit RGB picture, best of %d runs:\n", width, height, runs);
    std::printf("%-20s %-8s %10s %10s %7s %10s %7s %5s\n", "file", "library", "alone ms",
                "frame ms", "ratio", "8-bit ms", "ratio", "max");
    bool within = true;
    for (const file& f : files) {
        const std::vector<double> t =
            best_ms({[&] { return f.alone(f.path); }, [&] { return frame_read(f.path); },
                     [&] { return rgb8_read(f.path); }},
                    runs);
        const double alone = t[0], full = t[1], rgb8 = t[2];
        if (alone < 0 || full < 0 || rgb8 < 0) {
            std::fprintf(stderr, "read_formats: %s could not be read\n", f.label);
            return 1;
        }
        std::printf("%-20s %-8s %10.1f %10.1f %7.2f %10.1f %7.2f %5.1f\n", f.label, f.library,
                    alone, full, full / alone, rgb8, rgb8 / alone, target);
        within = within && full / alone <= target && rgb8 / alone <= target;
    }
    std::printf(
        "alone: the library decoding the file into one buffer; frame: read_frame (full\n"
        "precision); 8-bit: read_rgb8 (the classic programs' store, rows converted as\n"
        "they are decoded); max: the ratio aimed at, for both.\n");
    return within ? 0 : 1;
}
