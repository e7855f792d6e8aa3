// Binary Netpbm output of a rendered raster: P6 colour or P5 grey, with
// maxval 255 or 65535.
#include <cstdio>
#include <string>

#include "render.h"

namespace render
{
namespace
{

void put_sample(std::vector<unsigned char>& out, unsigned char v, int maxval)
{
    if (maxval == 255) {
        out.push_back(v);
        return;
    }
    const unsigned wide = v * 257u;
    out.push_back(static_cast<unsigned char>(wide >> 8));
    out.push_back(static_cast<unsigned char>(wide & 0xffu));
}

}  // namespace

std::vector<unsigned char> encode_ppm(int w, int h, const std::vector<unsigned char>& rgb,
                                      const ppm_encoding& enc)
{
    if (w <= 0 || h <= 0 || (enc.maxval != 255 && enc.maxval != 65535)) return {};
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (rgb.size() / 3 != pixels || rgb.size() % 3 != 0) return {};

    const std::string header = std::string(enc.grey ? "P5\n" : "P6\n") + std::to_string(w) + " " +
                               std::to_string(h) + "\n" + std::to_string(enc.maxval) + "\n";
    const std::size_t per_pixel = (enc.grey ? 1 : 3) * (enc.maxval == 255 ? 1 : 2);
    std::vector<unsigned char> out(header.begin(), header.end());
    out.reserve(header.size() + pixels * per_pixel);
    for (std::size_t i = 0; i < pixels; ++i) {
        if (enc.grey) {
            put_sample(out, rgb[3 * i + 1], enc.maxval);  // green channel
        } else {
            for (int c = 0; c < 3; ++c) put_sample(out, rgb[3 * i + c], enc.maxval);
        }
    }
    return out;
}

bool write_ppm_file(const std::string& path, int w, int h, const std::vector<unsigned char>& rgb,
                    const ppm_encoding& enc)
{
    const std::vector<unsigned char> bytes = encode_ppm(w, h, rgb, enc);
    if (bytes.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

}  // namespace render

namespace render
{

std::vector<unsigned char> encode_ppm16(int w, int h, const std::vector<unsigned short>& rgb,
                                        bool grey)
{
    if (w <= 0 || h <= 0) return {};
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (rgb.size() / 3 != pixels || rgb.size() % 3 != 0) return {};
    const std::string header = std::string(grey ? "P5\n" : "P6\n") + std::to_string(w) + " " +
                               std::to_string(h) + "\n65535\n";
    std::vector<unsigned char> out(header.begin(), header.end());
    out.reserve(header.size() + pixels * (grey ? 2 : 6));
    for (std::size_t i = 0; i < pixels; ++i)
        for (int c = grey ? 1 : 0; c < (grey ? 2 : 3); ++c) {
            out.push_back(static_cast<unsigned char>(rgb[3 * i + c] >> 8));
            out.push_back(static_cast<unsigned char>(rgb[3 * i + c] & 0xffu));
        }
    return out;
}

bool write_ppm16_file(const std::string& path, int w, int h, const std::vector<unsigned short>& rgb,
                      bool grey)
{
    const std::vector<unsigned char> bytes = encode_ppm16(w, h, rgb, grey);
    if (bytes.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

}  // namespace render
