// map_floor: the scene and the floor of velmora_map's benchmark.
//
//   map_floor scene OUT.tif   a 4000 x 3000 16-bit RGB TIFF of a full disk (radius 1400 px)
//   map_floor floor IMG MAP.png
//       what mapping IMG to MAP.png costs at the least: decoding IMG into a
//       frame, and encoding a PNG of MAP.png's size and samples with libpng
//       on one thread; prints the seconds the two take (MAP.png itself is
//       read beforehand, untimed).
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame.h"
#include "libpng_encode.h"
#include "read_image.h"
#include "render.h"

namespace
{

int write_scene(const char* path)
{
    render::disk_scene s;
    s.width = 4000;
    s.height = 3000;
    s.xc = 2000.3;
    s.yc = 1500.6;
    s.ra = 1400;
    s.rp = 1400 * 0.9353;
    s.cm_deg = 120;
    s.b0_deg = -0.5;
    s.posangle_deg = 22;
    s.sky = 3;
    s.supersample = 2;
    const std::vector<unsigned char> rgb = render::render_disk(s);
    if (rgb.empty()) return 1;
    TIFF* t = TIFFOpen(path, "w");
    if (!t) return 1;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint16_t> row(static_cast<size_t>(s.width) * 3);
    for (int y = 0; y < s.height; y++) {
        // A little below-the-byte texture, so that the frame is truly 16-bit.
        for (size_t i = 0; i < row.size(); i++)
            row[i] = static_cast<uint16_t>(rgb[static_cast<size_t>(y) * row.size() + i] * 257 +
                                           (i * 7 + static_cast<size_t>(y) * 13) % 97);
        if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) {
            TIFFClose(t);
            return 1;
        }
    }
    TIFFClose(t);
    return 0;
}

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
    const int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 16 || channels != 4) {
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

int floor_time(const char* img, const char* map)
{
    int width = 0, height = 0;
    std::vector<uint16_t> samples;
    if (!read_png16(map, width, height, samples)) {
        std::fprintf(stderr, "map_floor: %s is not a 16-bit RGBA PNG\n", map);
        return 1;
    }
    const std::string out = std::string(map) + ".floor.png";
    const auto start = std::chrono::steady_clock::now();
    frame f;
    std::string error;
    if (!read_frame(img, f, error)) {
        std::fputs(error.c_str(), stderr);
        return 1;
    }
    std::FILE* o = std::fopen(out.c_str(), "wb");
    // Flushed to the disk, as velmora_map's atomic replacement does.
    if (!o || !libpng_encode(o, width, height, 16, 4, samples.data()) || std::fflush(o) != 0 ||
        fsync(fileno(o)) != 0 || std::fclose(o) != 0)
        return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::remove(out.c_str());
    std::printf("%.6f\n", seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "scene") == 0) return write_scene(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "floor") == 0) return floor_time(argv[2], argv[3]);
    std::fputs("usage: map_floor scene OUT.tif | map_floor floor IMG MAP.png\n", stderr);
    return 2;
}
