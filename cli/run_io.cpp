#include "run_io.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "ppm_write.h"
#include "read_image.h"
#include "replace_file.h"

bool read_input_image(const char* path, rgb_image& img)
{
    std::string error;
    const bool ok = read_rgb8(path, img, error, [](int width, int height) {
        std::printf("width = %d   height = %d\n", width, height);
    });
    if (!ok) std::fputs(error.c_str(), stderr);
    return ok;
}

bool map_file_is_not_input(const char* imgfile, const char* mapfile)
{
    if (!same_file(imgfile, mapfile)) return true;
    std::fprintf(stderr, "Map file %s is the input image file.\n", mapfile);
    return false;
}

namespace
{

bool report_map_written(const char* path, replace_status status)
{
    if (status == replace_status::cannot_open) {
        std::fprintf(stderr, "Cannot open file %s for writing.\n", path);
        return false;
    }
    if (status == replace_status::cannot_write) {
        std::fprintf(stderr, "Cannot write map file %s.\n", path);
        return false;
    }
    std::printf("Map written to PPM image file %s\n", path);
    return true;
}

}  // namespace

bool write_map_image(const char* path, const rgb_image& map)
{
    return report_map_written(path,
                              replace_file(path, [&](std::FILE* f) { return write_ppm(f, map); }));
}

bool fill_and_write_map(const char* path, const rgb_image& map,
                        const std::function<void(const map_rows& rows)>& fill)
{
    return report_map_written(
        path, replace_file(path, [&](std::FILE* f) {
            bool ok = write_ppm_header(f, map.width, map.height);
            fill([&](int first, int end) { ok = ok && write_ppm_rows(f, map, first, end); });
            return ok && std::fflush(f) == 0;
        }));
}

rgb_image create_map(int map_width, int map_height)
{
    rgb_image map = make_rgb_image(map_width, map_height);
    if (!map) std::fputs("Memory allocation failed.\n", stderr);
    return map;
}

int fail_run(const char* message)
{
    if (message != nullptr) std::fputs(message, stderr);
    return 1;
}
