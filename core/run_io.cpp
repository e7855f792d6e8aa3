#include "run_io.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ppm_read.h"
#include "ppm_write.h"

namespace {

const char* read_failure_format(ppm_status status)
{
    switch (status) {
    case ppm_status::not_netpbm: return "Input image file %s is not a binary PPM or PGM image.\n";
    case ppm_status::invalid_header: return "Input image file %s has an invalid header.\n";
    default: return "Input image file %s is truncated.\n";
    }
}

}  // namespace

bool read_input_image(const char* path, rgb_image& img, int& width, int& height)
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
    img = malloc_rgb_image(header.width, header.height);
    if (img == nullptr) {
        std::fclose(f);
        std::fputs("Memory allocation failed.\n", stderr);
        return false;
    }
    status = read_ppm_raster(f, header, img);
    if (status == ppm_status::ok && std::ferror(f)) status = ppm_status::truncated;
    std::fclose(f);
    if (status != ppm_status::ok) {
        free_rgb_image(img, header.width, header.height);
        img = nullptr;
        std::fprintf(stderr, read_failure_format(status), path);
        return false;
    }
    width = header.width;
    height = header.height;
    return true;
}

bool write_map_image(const char* path, rgb_image map, int map_width, int map_height)
{
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "Cannot open file %s for writing.\n", path);
        return false;
    }
    bool ok = write_ppm(f, map, map_width, map_height);
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        // Leave no half-written map behind, but only remove a plain file that
        // this run truncated: never a device, never the target of a link.
        std::error_code ec;
        if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular)
            std::filesystem::remove(path, ec);
        std::fprintf(stderr, "Cannot write map file %s.\n", path);
        return false;
    }
    std::printf("Map written to PPM image file %s\n", path);
    return true;
}

void fail_run(const char* message, rgb_image img, int width, int height, rgb_image map,
              int map_width, int map_height)
{
    if (message != nullptr) std::fputs(message, stderr);
    free_rgb_image(img, width, height);
    free_rgb_image(map, map_width, map_height);
    std::exit(1);
}

rgb_image create_map_or_fail(int map_width, int map_height, rgb_image img, int width, int height)
{
    rgb_image map = malloc_rgb_image(map_width, map_height);
    if (map == nullptr) fail_run("Memory allocation failed.\n", img, width, height, nullptr, 0, 0);
    return map;
}

int finish_run(const char* mapfile, rgb_image img, int width, int height, rgb_image map,
               int map_width, int map_height)
{
    if (!write_map_image(mapfile, map, map_width, map_height))
        fail_run(nullptr, img, width, height, map, map_width, map_height);
    free_rgb_image(img, width, height);
    free_rgb_image(map, map_width, map_height);
    return 0;
}
