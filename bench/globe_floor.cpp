// globe_floor: the map and the floor of velmora_globe's benchmark.
//
//   globe_floor scene MAP.png   a 3600 x 1800 16-bit RGBA equatorial map of the
//       renderer's banded planet (GPP 0.1, planetographic), with its sidecar
//   globe_floor floor MAP.png PICTURE.png
//       what drawing MAP.png as PICTURE.png costs at the least: decoding the
//       map as the program reads it, and encoding a PNG of PICTURE.png's size
//       and samples with libpng on one thread, flushed to the disk; prints
//       the seconds the two take (PICTURE.png itself is read beforehand,
//       untimed).
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "json_text.h"
#include "libpng_encode.h"
#include "map_metadata.h"
#include "png_write.h"
#include "read_map_image.h"
#include "render_spheroid.h"
#include "replace_file.h"

namespace
{

constexpr double gpp = 0.1;

int write_scene(const char* path)
{
    spheroid::texture t;
    t.kind = spheroid::texture_kind::banded;
    const spheroid::texture_image img =
        spheroid::sample_texture(t, gpp, spheroid::latitude_kind::graphic, 0);
    const size_t n = static_cast<size_t>(img.width) * img.height;
    std::vector<uint16_t> samples(n * 4);
    for (size_t p = 0; p < n; p++) {
        for (int c = 0; c < 3; c++) {
            const double v = img.rgb[p * 3 + c];
            samples[p * 4 + c] = static_cast<uint16_t>((v < 0 ? 0 : v > 1 ? 1 : v) * 65535 + 0.5);
        }
        samples[p * 4 + 3] = 65535;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f || !write_png(f, img.width, img.height, 16, 4, samples.data(), 4) || std::fclose(f) != 0)
        return 1;
    map_metadata m;
    m.planet = "jupiter";
    m.system = "II";
    m.gpp = gpp;
    m.latitude = latitude_kind::graphic;
    m.width = img.width;
    m.height = img.height;
    m.depth = 16;
    std::string message;
    return write_text_file(std::string(path) + ".json", json_object(metadata_members(m)) + "\n",
                           message)
               ? 0
               : 1;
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

int floor_time(const char* map, const char* picture)
{
    int width = 0, height = 0;
    std::vector<uint16_t> samples;
    if (!read_png16(picture, width, height, samples)) {
        std::fprintf(stderr, "globe_floor: %s is not a 16-bit RGBA PNG\n", picture);
        return 1;
    }
    const std::string out = std::string(picture) + ".floor.png";
    const auto start = std::chrono::steady_clock::now();
    map_raster m;
    std::string error;
    if (!read_map_image(map, m, error)) {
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "scene") == 0) return write_scene(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "floor") == 0) return floor_time(argv[2], argv[3]);
    std::fputs("usage: globe_floor scene MAP.png | globe_floor floor MAP.png PICTURE.png\n",
               stderr);
    return 2;
}
