// measure_floor IMG OUT.fits: what velmora_measure's backplanes of IMG cost
// at the least: decoding IMG into a frame, and writing six 32-bit float
// planes of its size as one FITS file through the library's writer
// (assembled in memory, flushed to the disk and renamed into place, as the
// program's are). Prints the seconds the two take; the planes' samples are
// made beforehand, untimed, and the file is removed afterwards.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fits_write.h"
#include "frame.h"
#include "read_image.h"
#include "read_map_image.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: measure_floor IMG OUT.fits\n", stderr);
        return 2;
    }
    std::string error;
    map_image_info info;
    if (!read_map_info(argv[1], info, error)) {
        std::fputs(error.c_str(), stderr);
        return 1;
    }
    constexpr int planes = 6;
    const size_t n = static_cast<size_t>(info.width) * static_cast<size_t>(info.height);
    // NaN outside a disk, numbers inside, as backplanes hold them.
    std::vector<float> samples(n * planes);
    const double r = 0.35 * info.height;
    for (int p = 0; p < planes; p++)
        for (int y = 0; y < info.height; y++)
            for (int x = 0; x < info.width; x++) {
                const double dx = x - info.width / 2.0, dy = y - info.height / 2.0;
                samples[p * n + static_cast<size_t>(y) * info.width + x] =
                    dx * dx + dy * dy < r * r ? static_cast<float>(p * 30 + dx / r) : std::nanf("");
            }
    const fits_keyword keys[] = {{"PLANE1", std::string("LON"), ""},
                                 {"PLANE2", std::string("LAT_GRAPHIC"), ""},
                                 {"CM", 120.0, ""}};

    const auto start = std::chrono::steady_clock::now();
    frame f;
    if (!read_frame(argv[1], f, error)) {
        std::fputs(error.c_str(), stderr);
        return 1;
    }
    if (!write_fits(argv[2], {info.width, info.height, planes, fits_sample::f32}, samples.data(),
                    false, keys, error)) {
        std::fputs(error.c_str(), stderr);
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::remove(argv[2]);
    std::printf("%.6f\n", seconds);
    return 0;
}
