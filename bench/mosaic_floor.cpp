// mosaic_floor RESULT MAP...: what combining the maps has to pay at the
// least: decoding every map once (with the no-data mask, as the mosaic reads
// them) and encoding a PNG of the result's size and content with libpng on
// one thread. Prints the seconds of the two steps together; the result is read
// first, outside the timing, and its copy is written to RESULT.floor.png.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "libpng_encode.h"
#include "read_map_image.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: mosaic_floor RESULT MAP...\n", stderr);
        return 2;
    }
    std::string error;
    map_raster result;
    if (!read_map_image(argv[1], result, error)) {
        std::fputs(error.c_str(), stderr);
        return 1;
    }
    const int width = result.width, height = result.height, depth = result.depth;
    const size_t n = static_cast<size_t>(width) * height;
    std::vector<uint16_t> samples(4 * n);
    for (size_t k = 0; k < n; k++) {
        for (int c = 0; c < 3; c++) {
            const uint16_t v = result.sample(3 * k + c);
            samples[4 * k + c] = static_cast<uint16_t>(depth == 16 ? v : v / 257);
        }
        samples[4 * k + 3] =
            static_cast<uint16_t>(result.data[k] ? (depth == 16 ? 65535 : 255) : 0);
    }
    result = map_raster{};

    const auto start = std::chrono::steady_clock::now();
    for (int i = 2; i < argc; i++) {
        map_raster map;
        if (!read_map_image(argv[i], map, error)) {
            std::fputs(error.c_str(), stderr);
            return 1;
        }
    }
    const std::string out = std::string(argv[1]) + ".floor.png";
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (f == nullptr) return 1;
    const bool ok = libpng_encode(f, width, height, depth, 4, samples.data());
    if (std::fclose(f) != 0 || !ok) return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f\n", seconds);
    return 0;
}
