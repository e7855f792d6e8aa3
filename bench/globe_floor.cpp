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

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "json_text.h"
#include "map_metadata.h"
#include "png_floor.h"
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

// Decoding MAP as velmora_globe reads a map.
int floor_time(const char* map, const char* picture)
{
    return time_png_floor("globe_floor", picture, [map](std::string& error) {
        map_raster m;
        return read_map_image(map, m, error);
    });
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
