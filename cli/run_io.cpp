#include "run_io.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ppm_read.h"
#include "ppm_write.h"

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

bool write_map_image(const char* path, const rgb_image& map)
{
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "Cannot open file %s for writing.\n", path);
        return false;
    }
    bool ok = write_ppm(f, map);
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
