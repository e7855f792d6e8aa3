// map_floor: the scene and the floor of velmora_map's benchmark.
//
//   map_floor scene OUT.tif   a 4000 x 3000 16-bit RGB TIFF of a full disk (radius 1400 px)
//   map_floor floor IMG MAP.png
//       what mapping IMG to MAP.png costs at the least: decoding IMG into a
//       frame, and encoding a PNG of MAP.png's size and samples with libpng
//       on one thread; prints the seconds the two take (MAP.png itself is
//       read beforehand, untimed).
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame.h"
#include "png_floor.h"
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

// Decoding IMG as velmora_map reads a frame.
int floor_time(const char* img, const char* map)
{
    return time_png_floor("map_floor", map, [img](std::string& error) {
        frame f;
        return read_frame(img, f, error);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "scene") == 0) return write_scene(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "floor") == 0) return floor_time(argv[2], argv[3]);
    std::fputs("usage: map_floor scene OUT.tif | map_floor floor IMG MAP.png\n", stderr);
    return 2;
}
