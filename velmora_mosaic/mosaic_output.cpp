#include "mosaic_output.h"

#include <algorithm>

#include "file_extension.h"
#include "png_write.h"
#include "ppm_write.h"
#include "replace_file.h"

bool is_mosaic_name(const std::string& path)
{
    const std::string e = lower_extension(path);
    return e == "png" || e == "ppm";
}

bool is_sources_name(const std::string& path)
{
    const std::string e = lower_extension(path);
    return e == "png" || e == "pgm";
}

int mosaic_channels(const std::string& path)
{
    return lower_extension(path) == "png" ? 4 : 3;
}

file_output sources_output(const std::string& path, int width, int height,
                           const raster_vector<uint16_t>& indices, int threads)
{
    const bool png = lower_extension(path) == "png";
    return {path, [=, &indices](std::FILE* f) {
                if (png) return write_png(f, width, height, 8, 1, indices.data(), threads);
                return write_netpbm(f, width, height, 8, 1, indices.data());
            }};
}
