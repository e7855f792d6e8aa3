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

file_output sources_output(const std::string& path, int width, int height,
                           const raster_vector<uint16_t>& indices, int threads)
{
    const bool png = extension(path) == "png";
    return {path, [=, &indices](std::FILE* f) {
                if (png) return write_png(f, width, height, 8, 1, indices.data(), threads);
                return write_netpbm(f, width, height, 8, 1, indices.data());
            }};
}
