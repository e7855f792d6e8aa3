#include "mosaic_output.h"

#include <algorithm>
#include <cctype>

#include "png_write.h"
#include "ppm_write.h"
#include "replace_file.h"

namespace
{

std::string extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = path.substr(dot + 1);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

bool replaced(const std::string& path, const std::function<bool(std::FILE*)>& write,
              std::string& error)
{
    const replace_status status = replace_file(path.c_str(), write);
    error = replace_failure_message(status, path);
    return status == replace_status::ok;
}

}  // namespace

bool is_mosaic_name(const std::string& path)
{
    const std::string e = extension(path);
    return e == "png" || e == "ppm";
}

bool is_sources_name(const std::string& path)
{
    const std::string e = extension(path);
    return e == "png" || e == "pgm";
}

int mosaic_channels(const std::string& path)
{
    return extension(path) == "png" ? 4 : 3;
}

bool write_mosaic(const std::string& path, int width, int height, int depth,
                  const raster_vector<uint16_t>& samples, int threads, std::string& error)
{
    const int channels = mosaic_channels(path);
    return replaced(
        path,
        [&](std::FILE* f) {
            if (channels == 4)
                return write_png(f, width, height, depth, 4, samples.data(), threads);
            return write_netpbm(f, width, height, depth, 3, samples.data());
        },
        error);
}

bool write_sources(const std::string& path, int width, int height,
                   const raster_vector<uint16_t>& indices, int threads, std::string& error)
{
    const bool png = extension(path) == "png";
    return replaced(
        path,
        [&](std::FILE* f) {
            if (png) return write_png(f, width, height, 8, 1, indices.data(), threads);
            return write_netpbm(f, width, height, 8, 1, indices.data());
        },
        error);
}
