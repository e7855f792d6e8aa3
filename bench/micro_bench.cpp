// Micro-benchmarks of the steps of a mapping run on the scenes of the
// whole-program table: a 4000 x 3000 image with a disk of radius 1400 px.
// The counter per_pixel is seconds per pixel handled (image pixels for the
// reader, the centroid of the bright pixels and a new store, map pixels for the projections,
// the writer and the polar trigonometry).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bright_centroid.h"
#include "cli.h"
#include "netpbm_to_store.h"
#include "parallel_rows.h"
#include "ppm_write.h"
#include "project_equatorial.h"
#include "project_polar.h"
#include "render.h"
#include "rgb_image.h"

namespace
{

constexpr int image_width = 4000;
constexpr int image_height = 3000;

render::disk_scene bench_scene(double phase_deg)
{
    render::disk_scene s;
    s.width = image_width;
    s.height = image_height;
    s.xc = 1999.5;
    s.yc = 1499.5;
    s.ra = s.rp = 1400;
    s.cm_deg = 120;
    s.b0_deg = -8;
    s.phase_deg = phase_deg;
    s.supersample = 1;
    return s;
}

// A rendered scene in a store, made once per process.
struct scene_store {
    rgb_image img;
    explicit scene_store(double phase_deg)
    {
        const std::vector<unsigned char> rgb = render::render_disk(bench_scene(phase_deg));
        img = make_rgb_image(image_width, image_height);
        if (!img || rgb.empty()) std::abort();
        for (size_t k = 0; k < rgb.size(); k++) rgb_raster(img)[k] = rgb[k];
    }
};

const scene_store& full_disk()
{
    static const scene_store s(0);
    return s;
}

const scene_store& gibbous_disk()
{
    static const scene_store s(60);
    return s;
}

void set_per_pixel(benchmark::State& state, double pixels)
{
    state.counters["per_pixel"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A scene file of the given encoding in the temporary directory.
std::string scene_file(int maxval)
{
    const char* dir = std::getenv("TMPDIR");
    const std::string path =
        std::string(dir ? dir : "/tmp") + "/velmora_micro_" + std::to_string(maxval) + ".ppm";
    const std::vector<unsigned char> rgb = render::render_disk(bench_scene(0));
    render::ppm_encoding enc;
    enc.maxval = maxval;
    if (!render::write_ppm_file(path, image_width, image_height, rgb, enc)) std::abort();
    return path;
}

void read_ppm(benchmark::State& state, int maxval)
{
    const std::string path = scene_file(maxval);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ppm_header h;
        if (f == nullptr || read_ppm_header(f, h) != ppm_status::ok) std::abort();
        rgb_image img = make_rgb_image(h.width, h.height);
        if (read_ppm_raster(f, h, img) != ppm_status::ok) std::abort();
        benchmark::DoNotOptimize(rgb_raster(img)[0]);
        std::fclose(f);
    }
    std::remove(path.c_str());
    set_per_pixel(state, double(image_width) * image_height);
}

void BM_read_ppm_8bit(benchmark::State& state)
{
    read_ppm(state, 255);
}
void BM_read_ppm_16bit(benchmark::State& state)
{
    read_ppm(state, 65535);
}
BENCHMARK(BM_read_ppm_8bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_ppm_16bit)->Unit(benchmark::kMillisecond);

// Arg: threads (0: one a core).
void BM_bright_centroid(benchmark::State& state)
{
    const rgb_image& img = full_disk().img;
    const int threads = thread_count(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double xq = 0, yq = 0;
        benchmark::DoNotOptimize(bright_centroid(img, 30, xq, yq, threads));
        benchmark::DoNotOptimize(xq);
    }
    set_per_pixel(state, double(image_width) * image_height);
}
BENCHMARK(BM_bright_centroid)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

equatorial_map_params equatorial_bench_view(double gpp)
{
    return {.cm = 120,
            .b0 = -8 * deg_to_rad,
            .delta = 80 * deg_to_rad,
            .gpp = gpp,
            .beta = 0.5,
            .xq = 1999.5,
            .yq = 1499.5,
            .posangle = 0,
            .ra = 1400,
            .rp = 1400};
}

// Args: map pixels per degree (10: GPP 0.1, 20: GPP 0.05), threads (0: one a core).
void BM_project_equatorial(benchmark::State& state)
{
    const double gpp = 1.0 / static_cast<double>(state.range(0));
    const equatorial_map_params v = equatorial_bench_view(gpp);
    const int mw = equatorial_map_width(gpp);
    const int mh = equatorial_map_height(gpp);
    const rgb_image& img = full_disk().img;
    rgb_image map = make_rgb_image(mw, mh);
    for (auto _ : state) {
        unsigned char rgb[3] = {0, 0, 0};
        project_equatorial(v, img, map, rgb, thread_count(static_cast<int>(state.range(1))));
        benchmark::ClobberMemory();
    }
    set_per_pixel(state, double(mw) * mh);
}
BENCHMARK(BM_project_equatorial)
    ->Args({10, 1})
    ->Args({10, 0})
    ->Args({20, 1})
    ->Args({20, 0})
    ->Unit(benchmark::kMillisecond);

// Args: N (+1) or S (-1), threads (0: one a core); MIN_BETA 0, GPP 0.1: an
// 1800 x 1800 map.
void BM_project_polar(benchmark::State& state)
{
    const double gpp = 0.1;
    const int nflag = static_cast<int>(state.range(0));
    const polar_map_params v = {.nflag = nflag,
                                .cm = 120,
                                .b0 = -8 * deg_to_rad,
                                .delta = 80 * deg_to_rad,
                                .gpp = gpp,
                                .beta = 0.5,
                                .xq = 1999.5,
                                .yq = 1499.5,
                                .posangle = 0,
                                .rp = 1400};
    const int size = 2 * polar_half_size(0, gpp);
    const rgb_image& img = gibbous_disk().img;
    rgb_image map = make_rgb_image(size, size);
    for (auto _ : state) {
        unsigned char rgb[3] = {0, 0, 0};
        project_polar(v, img, map, rgb, thread_count(static_cast<int>(state.range(1))));
        benchmark::ClobberMemory();
    }
    set_per_pixel(state, double(size) * size);
}
BENCHMARK(BM_project_polar)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({-1, 1})
    ->Args({-1, 0})
    ->Unit(benchmark::kMillisecond);

void BM_write_ppm(benchmark::State& state)
{
    const int mw = 3600, mh = 1800;
    rgb_image map = make_rgb_image(mw, mh);
    unsigned char rgb[3] = {0, 0, 0};
    project_equatorial(equatorial_bench_view(0.1), full_disk().img, map, rgb, thread_count(0));
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir ? dir : "/tmp") + "/velmora_micro_map.ppm";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || !write_ppm(f, map)) std::abort();
        std::fclose(f);
    }
    std::remove(path.c_str());
    set_per_pixel(state, double(mw) * mh);
}
BENCHMARK(BM_write_ppm)->Unit(benchmark::kMillisecond);

// What the stores cost before any pixel is computed: a new 4000 x 3000
// store, one byte written in every 4 KiB page (the kernel's zero-filled
// pages are handed out on first touch), released again.
void BM_store_first_touch(benchmark::State& state)
{
    const size_t bytes = size_t(3) * image_width * image_height;
    for (auto _ : state) {
        rgb_image img = make_rgb_image(image_width, image_height);
        unsigned char* p = rgb_raster(img);
        for (size_t k = 0; k < bytes; k += 4096) p[k] = 1;
        benchmark::DoNotOptimize(p[bytes - 1]);
    }
    set_per_pixel(state, double(image_width) * image_height);
}
BENCHMARK(BM_store_first_touch)->Unit(benchmark::kMillisecond);

// The C library's part of a mapped polar pixel: its own atan2 for the
// azimuth, then sin and cos of the longitude, over an 1800 x 1800 grid.
void BM_polar_pixel_trig(benchmark::State& state)
{
    const int size = 1800, c = size / 2;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < size; i++) {
            for (int j = 0; j < size; j++) {
                const double lm = std::atan2(i - c, j - c + 0.5) - 2.0;
                sum += std::sin(lm) + std::cos(lm);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    set_per_pixel(state, double(size) * size);
}
BENCHMARK(BM_polar_pixel_trig)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
