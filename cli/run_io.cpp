#include "run_io.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ppm_read.h"
#include "ppm_write.h"
#include "replace_file.h"

namespace
{

const char* read_failure_format(ppm_status status)
{
    switch (status) {
        case ppm_status::not_netpbm:
            return "Input image file %s is not a binary PPM or PGM image.\n";
        case ppm_status::invalid_header:
            return "Input image file %s has an invalid header.\n";
        default:
            return "Input image file %s is truncated.\n";
    }
}

}  // namespace

bool read_input_image(const char* path, rgb_image& img)
{
    std::error_code ec;
    std::FILE* f = std::filesystem::is_directory(path, ec) ? nullptr : std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "Cannot open input image file %s.\n", path);
        return false;
    }
    ppm_header header;
    ppm_status status = read_ppm_header(f, header);
    if (status == ppm_status::ok) {
        std::printf("width = %d   height = %d\n", header.width, header.height);
        status = check_ppm_length(f, header);
    }
    if (status != ppm_status::ok) {
        std::fclose(f);
        std::fprintf(stderr, read_failure_format(status), path);
        return false;
    }
    img = make_rgb_image(header.width, header.height);
    if (!img) {
        std::fclose(f);
        std::fputs("Memory allocation failed.\n", stderr);
        return false;
    }
    status = read_ppm_raster(f, header, img);
    if (status == ppm_status::ok && std::ferror(f)) status = ppm_status::truncated;
    std::fclose(f);
    if (status != ppm_status::ok) {
        img = rgb_image();
        std::fprintf(stderr, read_failure_format(status), path);
        return false;
    }
    return true;
}

bool map_file_is_not_input(const char* imgfile, const char* mapfile)
{
    if (!same_file(imgfile, mapfile)) return true;
    std::fprintf(stderr, "Map file %s is the input image file.\n", mapfile);
    return false;
}

bool write_map_image(const char* path, const rgb_image& map)
{
    const replace_status status =
        replace_file(path, [&](std::FILE* f) { return write_ppm(f, map); });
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
