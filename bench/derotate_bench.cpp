// derotate_bench: the scene and the floor of velmora_derotate's benchmark.
//
//   derotate_bench scene DIR [COUNT WIDTH HEIGHT RADIUS]
//       COUNT (12) frames of Jupiter over 20 minutes as 16-bit RGB TIFF of
//       WIDTH x HEIGHT (4000 x 3000), equatorial radius RADIUS (1400) px, the
//       disk wandering by 40 px, seeing blur and noise, named by their times
//       (YYYY-MM-DD-HHMM_T_K.tif), each drawn at the ephemeris' geometry of
//       its time; prints their paths, one a line
//   derotate_bench floor OUT.png FRAME...
//       what derotating the frames into OUT.png costs at the least: decoding
//       every frame into a frame (one after the other, as a program that
//       reads them in turn must) and encoding a PNG of OUT.png's size and
//       samples with libpng on one thread; prints the seconds the two take
//       (OUT.png itself is read beforehand, untimed).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "derotation_scenes.h"
#include "frame.h"
#include "libpng_encode.h"
#include "read_image.h"

namespace
{

int scene(int argc, char** argv)
{
    sequence_spec s;
    s.planet = "jupiter";
    s.tex.kind = spheroid::texture_kind::banded;
    s.phot.kind = spheroid::law::minnaert;
    s.phot.k[0] = s.phot.k[1] = s.phot.k[2] = 0.6;
    s.start = {2026, 1, 10, 3, 0, 0};
    s.minutes = 20;
    s.count = argc > 3 ? std::atoi(argv[3]) : 12;
    s.width = argc > 4 ? std::atoi(argv[4]) : 4000;
    s.height = argc > 5 ? std::atoi(argv[5]) : 3000;
    s.ra = argc > 6 ? std::atof(argv[6]) : 1400;
    s.drift = 40;
    s.blur = 2;
    s.noise = 0.01;
    std::string problem;
    // The frames are drawn with 2 x 2 rays a pixel: the time goes to the
    // benchmark, not to the scene.
    s.supersample = 2;
    const std::vector<sequence_frame> frames = render_sequence(s, argv[2], problem);
    if (frames.empty()) {
        std::fprintf(stderr, "derotate_bench: %s\n", problem.c_str());
        return 1;
    }
    for (const sequence_frame& f : frames) std::printf("%s\n", f.path.c_str());
    return 0;
}

int floor_seconds(int argc, char** argv)
{
    std::string error;
    frame out;
    if (!read_frame(argv[2], out, error)) {
        std::fputs(error.c_str(), stderr);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 3; i < argc; i++) {
        frame f;
        if (!read_frame(argv[i], f, error)) {
            std::fputs(error.c_str(), stderr);
            return 1;
        }
    }
    const std::string path = std::string(argv[2]) + ".floor.png";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 1;
    const bool ok = libpng_encode(file, out.width, out.height, out.depth, 3, out.rgb.data());
    if (std::fclose(file) != 0 || !ok) return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f\n", seconds);
    std::remove(path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "scene" && argc >= 3) return scene(argc, argv);
    if (mode == "floor" && argc >= 4) return floor_seconds(argc, argv);
    std::fputs(
        "usage: derotate_bench scene DIR [COUNT WIDTH HEIGHT RADIUS]\n"
        "       derotate_bench floor OUT.png FRAME...\n",
        stderr);
    return 2;
}
