// mosaic_maps DIR COUNT GPP DEPTH: COUNT equatorial maps of the rendered
// planet at GPP, seen at central meridians spread evenly around the globe,
// written as DIR/mapK.png (RGB with alpha, DEPTH 8 or 16 bits) with sidecars
// DIR/mapK.png.json, as velmora_map writes them: the input of the mosaic
// benchmark.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "angles.h"
#include "parallel_rows.h"
#include "png_write.h"
#include "project_equatorial.h"
#include "render.h"
#include "rgb_image.h"

namespace
{

bool write_map(const std::string& path, const rgb_image& map, int depth)
{
    const size_t n = static_cast<size_t>(map.width) * map.height;
    std::vector<uint16_t> samples(n * 4);
    const unsigned char* raster = rgb_raster(map);
    for (size_t k = 0; k < n; k++) {
        const unsigned char* p = raster + 3 * k;
        const int scale = depth == 16 ? 257 : 1;
        for (int c = 0; c < 3; c++) samples[4 * k + c] = static_cast<uint16_t>(p[c] * scale);
        samples[4 * k + 3] = static_cast<uint16_t>((p[0] | p[1] | p[2]) != 0 ? 255 * scale : 0);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = write_png(f, map.width, map.height, depth, 4, samples.data(), thread_count(0));
    return std::fclose(f) == 0 && ok;
}

bool write_sidecar(const std::string& path, double cm, double b0, double gpp)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    std::fprintf(f,
                 "{\"planet\":null,\"system\":null,\"cm\":%.17g,\"b0\":%.17g,\"gpp\":%.17g,"
                 "\"projection\":\"equatorial\"}\n",
                 cm, b0, gpp);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: mosaic_maps DIR COUNT GPP DEPTH\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    const double gpp = std::atof(argv[3]);
    const int depth = std::atoi(argv[4]) == 16 ? 16 : 8;
    const double b0 = -8;
    // One frame pixel per map pixel at the disk centre.
    const double radius = 180 / (3.141592653589793 * gpp);
    const int side = static_cast<int>(2 * radius + 40);
    for (int k = 0; k < count; k++) {
        render::disk_scene scene;
        scene.width = scene.height = side;
        scene.xc = scene.yc = (side - 1) / 2.0;
        scene.ra = scene.rp = radius;
        scene.cm_deg = 360.0 * k / count;
        scene.b0_deg = b0;
        scene.supersample = 1;
        const std::vector<unsigned char> frame = render::render_disk(scene);
        rgb_image img = make_rgb_image(side, side);
        std::copy(frame.begin(), frame.end(), rgb_raster(img));
        rgb_image map = make_rgb_image(equatorial_map_width(gpp), equatorial_map_height(gpp));
        const equatorial_map_params view = {scene.cm_deg, b0 * deg_to_rad, 80 * deg_to_rad, gpp,
                                            scene.beta,   scene.xc,        scene.yc,        0,
                                            scene.ra,     scene.rp};
        unsigned char rgb[3] = {0, 0, 0};
        project_equatorial(view, img, map, rgb, thread_count(0));
        const std::string path = dir + "/map" + std::to_string(k) + ".png";
        if (!write_map(path, map, depth) || !write_sidecar(path + ".json", scene.cm_deg, b0, gpp)) {
            std::fprintf(stderr, "mosaic_maps: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
