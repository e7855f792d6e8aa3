// touch_floor IN_BYTES OUT_BYTES: what touching a case's pixels costs at the
// least, on every core: a fresh raster of IN_BYTES written once (as a decoder
// fills the frame), a fresh raster of OUT_BYTES written once (the map) and
// the first read once (the projection's samples). Fresh memory as the
// programs take it (raster memory, huge pages where the kernel has them):
// for rasters of this size the first touch of a page, not the bandwidth
// alone, is most of it. Prints the seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "parallel_rows.h"
#include "raster_memory.h"

namespace
{

constexpr size_t chunk = size_t{1} << 20;

int chunks(size_t bytes)
{
    return static_cast<int>((bytes + chunk - 1) / chunk);
}

void fill(unsigned char* p, size_t bytes, int threads)
{
    parallel_rows(chunks(bytes), 1, threads, [&](int first, int end) {
        for (int k = first; k < end; k++) {
            const size_t at = static_cast<size_t>(k) * chunk;
            std::memset(p + at, k & 0xff, bytes - at < chunk ? bytes - at : chunk);
        }
    });
}

unsigned long long sum(const unsigned char* p, size_t bytes, int threads)
{
    std::vector<unsigned long long> part(static_cast<size_t>(chunks(bytes)), 0);
    parallel_rows(chunks(bytes), 1, threads, [&](int first, int end) {
        for (int k = first; k < end; k++) {
            const size_t at = static_cast<size_t>(k) * chunk;
            const size_t n = bytes - at < chunk ? bytes - at : chunk;
            unsigned long long s = 0;
            for (size_t i = 0; i < n; i += 8) {
                unsigned long long v;
                std::memcpy(&v, p + at + i, n - i < 8 ? n - i : 8);
                s += v;
            }
            part[static_cast<size_t>(k)] = s;
        }
    });
    unsigned long long s = 0;
    for (const unsigned long long v : part) s += v;
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: touch_floor IN_BYTES OUT_BYTES\n", stderr);
        return 2;
    }
    const size_t in_bytes = std::strtoull(argv[1], nullptr, 10);
    const size_t out_bytes = std::strtoull(argv[2], nullptr, 10);
    const int threads = thread_count(0);
    const auto start = std::chrono::steady_clock::now();
    auto* in = static_cast<unsigned char*>(raster_alloc(in_bytes));
    auto* out = static_cast<unsigned char*>(raster_alloc(out_bytes));
    if (in == nullptr || out == nullptr) return 1;
    fill(in, in_bytes, threads);
    fill(out, out_bytes, threads);
    const unsigned long long s = sum(in, in_bytes, threads);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    raster_free(in, in_bytes);
    raster_free(out, out_bytes);
    std::printf("%.6f %llu\n", seconds, s & 1);
    return 0;
}
