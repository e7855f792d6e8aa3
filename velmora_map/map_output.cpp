#include "map_output.h"

#include <cstdio>

#include "png_write.h"
#include "ppm_write.h"
#include "replace_file.h"

namespace
{

bool report(replace_status status, const std::string& path, std::string& message)
{
    message = replace_failure_message(status, path);
    return status == replace_status::ok;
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
    // The colour alone: pixels without data are black already.
    return report(replace_file(path.c_str(),
                               [&](std::FILE* f) {
                                   return write_netpbm(f, map.width, map.height, 8, 4,
                                                       map.samples.data());
                               }),
                  path, message);
}
