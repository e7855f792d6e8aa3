// The disk fit against reading its frame: scenes written by the renderer (a full disk from
// 1000 x 750 to 8000 x 6000 in 8 and 16 bits; at 4000 x 3000 an oblate, a gibbous and a small
// disk too), each read with read_frame and fitted several times; prints the median times of the
// read and of the whole run (read and fit), and their ratio.
//
//   fit_bench WORKDIR [RUNS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fit_disk.h"
#include "read_image.h"
#include "render.h"

namespace
{

struct bench_scene {
    char name[40];
    render::disk_scene s;
    int depth;
};

render::disk_scene base()
{
    render::disk_scene s;
    s.width = 4000;
    s.height = 3000;
    s.xc = 1999.3;
    s.yc = 1500.6;
    s.ra = s.rp = 1400;
    s.cm_deg = 120;
    s.b0_deg = -8;
    s.sky = 10;
    s.sky_gx = 0.001;
    s.blur_sigma = 2;
    s.noise_sigma = 2;
    s.supersample = 1;
    return s;
}

// A full disk filling the frame as a stacked frame of Jupiter does, at the frame's scale.
render::disk_scene full_at(int width, int height)
{
    render::disk_scene s = base();
    const double scale = width / 4000.0;
    s.width = width;
    s.height = height;
    s.xc = 1999.3 * scale;
    s.yc = 1500.6 * scale;
    s.ra = s.rp = 1400 * scale;
    return s;
}

std::vector<bench_scene> scenes()
{
    std::vector<bench_scene> v;
    const int sizes[][2] = {{1000, 750}, {2000, 1500}, {4000, 3000}, {8000, 6000}};
    for (const auto& wh : sizes)
        for (int depth : {8, 16}) {
            bench_scene b{"", full_at(wh[0], wh[1]), depth};
            std::snprintf(b.name, sizeof b.name, "full %dx%d, %d-bit", wh[0], wh[1], depth);
            v.push_back(b);
        }
    render::disk_scene oblate = base();
    oblate.rp = 1309;
    oblate.posangle_deg = 12;
    v.push_back({"oblate r1400, 16-bit", oblate, 16});
    render::disk_scene gibbous = base();
    gibbous.phase_deg = 60;
    v.push_back({"gibbous 60, 8-bit", gibbous, 8});
    render::disk_scene small = base();
    small.ra = small.rp = 300;
    v.push_back({"full disk r300, 8-bit", small, 8});
    return v;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool write_scene(const bench_scene& b, const std::string& path)
{
    if (b.depth == 16)
        return render::write_ppm16_file(path, b.s.width, b.s.height, render::render_disk16(b.s));
    return render::write_ppm_file(path, b.s.width, b.s.height, render::render_disk(b.s));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: fit_bench WORKDIR [RUNS]\n", stderr);
        return 1;
    }
    const std::string dir = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::printf("%-26s %9s %9s %9s %7s %8s %8s\n", "scene", "read ms", "fit ms", "run ms", "ratio",
                "d_ctr", "d_ra");
    bool past = false;
    for (const bench_scene& b : scenes()) {
        const std::string path = dir + "/fit_scene.ppm";
        if (!write_scene(b, path)) {
            std::fprintf(stderr, "fit_bench: cannot write %s\n", path.c_str());
            return 1;
        }
        std::vector<double> reads, fits, whole;
        disk_fit d;
        for (int k = 0; k < runs; ++k) {
            frame f;
            std::string error;
            auto t0 = std::chrono::steady_clock::now();
            if (!read_frame(path.c_str(), f, error)) {
                std::fprintf(stderr, "fit_bench: %s", error.c_str());
                return 1;
            }
            reads.push_back(seconds_since(t0));
            const auto t1 = std::chrono::steady_clock::now();
            if (fit_disk(f, {}, d) != fit_status::ok) {
                std::fprintf(stderr, "fit_bench: %s: the fit failed\n", b.name);
                return 1;
            }
            fits.push_back(seconds_since(t1));
            whole.push_back(seconds_since(t0));
        }
        const double r = median(reads), f = median(fits), w = median(whole);
        const bool slow = w > 2 * r;
        past = past || slow;
        std::printf("%-26s %9.1f %9.1f %9.1f %7.2f %8.3f %+8.3f%s\n", b.name, r * 1e3, f * 1e3,
                    w * 1e3, w / r, std::hypot(d.x - b.s.xc, d.y - b.s.yc), d.ra - b.s.ra,
                    slow ? "  PAST TARGET" : "");
        std::remove(path.c_str());
    }
    std::printf(
        "medians of %d runs; ratio: the run (read and fit) over the read, the target at most 2.\n",
        runs);
    return past ? 1 : 0;
}
