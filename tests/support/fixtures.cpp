#include "fixtures.h"

#include <cstring>

std::string ppm_bytes(int w, int h, const std::vector<unsigned char>& raster,
                      const std::string& header_prefix)
{
    std::string s =
        "P6\n" + header_prefix + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    s.append(reinterpret_cast<const char*>(raster.data()), raster.size());
    return s;
}

std::vector<unsigned char> make_raster(int w, int h,
                                       const std::function<unsigned char(int, int, int)>& f)
{
    std::vector<unsigned char> r(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) r[(static_cast<size_t>(y) * w + x) * 3 + c] = f(x, y, c);
    return r;
}

std::vector<unsigned char> disk_raster(int w, int h, double xc, double yc, double r,
                                       unsigned char level)
{
    return make_raster(w, h, [&](int x, int y, int) -> unsigned char {
        const double dx = x - xc, dy = y - yc;
        return dx * dx + dy * dy < r * r ? level : 0;
    });
}

std::vector<unsigned char> coloured_disk_raster()
{
    return make_raster(120, 100, [](int x, int y, int c) -> unsigned char {
        const double dx = x - 60, dy = y - 50;
        if (dx * dx + dy * dy >= 40 * 40) return 0;
        return static_cast<unsigned char>(c == 0 ? 60 + x : c == 1 ? 60 + y : 120);
    });
}

rgb_image store_from_raster(int w, int h, const std::vector<unsigned char>& raster)
{
    rgb_image img = make_rgb_image(w, h);
    std::memcpy(rgb_raster(img), raster.data(), raster.size());
    return img;
}
