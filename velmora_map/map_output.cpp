#include "map_output.h"

#include <cstdio>

#include "png_write.h"
#include "ppm_write.h"
#include "replace_file.h"
#include "rgb_image.h"

namespace
{

bool report(replace_status status, const std::string& path, std::string& message)
{
    message = replace_failure_message(status, path);
    return status == replace_status::ok;
}

// The map's colour without alpha: pixels without data are black already.
rgb_image rgb_of(const rgba_map& map)
{
    rgb_image img = make_rgb_image(map.width, map.height);
    if (!img) return img;
    unsigned char* out = rgb_raster(img);
    const size_t n = static_cast<size_t>(map.width) * map.height;
    for (size_t p = 0; p < n; p++)
        for (int c = 0; c < 3; c++)
            out[p * 3 + c] = static_cast<unsigned char>(map.samples[p * 4 + c]);
    return img;
}

}  // namespace

bool write_map_file(const std::string& path, map_format format, const rgba_map& map, int threads,
                    std::string& message)
{
    if (format == map_format::png) {
        return report(replace_file(path.c_str(),
                                   [&](std::FILE* f) {
                                       return write_png(f, map.width, map.height, map.depth, 4,
                                                        map.samples.data(), threads);
                                   }),
                      path, message);
    }
    const rgb_image img = rgb_of(map);
    if (!img) {
        message = "Memory allocation failed.\n";
        return false;
    }
    return report(replace_file(path.c_str(), [&](std::FILE* f) { return write_ppm(f, img); }), path,
                  message);
}
