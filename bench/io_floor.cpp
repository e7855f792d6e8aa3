// io_floor IMG OUT BYTES: what any mapping run has to pay for its files at
// the least: reads IMG once to its end and writes BYTES bytes to OUT, both in
// blocks of 1 MiB through one reused buffer (cat IMG > /dev/null, then a
// file of the map's size, flushed to the disk before it counts as written, as
// every map is before it replaces the old one).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: io_floor IMG OUT BYTES\n", stderr);
        return 2;
    }
    const long long bytes = std::atoll(argv[3]);
    std::vector<unsigned char> block(1 << 20, 0);

    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) return 1;
    std::setvbuf(in, nullptr, _IONBF, 0);
    while (std::fread(block.data(), 1, block.size(), in) == block.size()) {
    }
    std::fclose(in);

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 1;
    std::setvbuf(out, nullptr, _IONBF, 0);
    for (long long left = bytes; left > 0;) {
        const size_t n =
            left < static_cast<long long>(block.size()) ? static_cast<size_t>(left) : block.size();
        if (std::fwrite(block.data(), 1, n, out) != n) return 1;
        left -= static_cast<long long>(n);
    }
    const bool synced = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    return std::fclose(out) == 0 && synced ? 0 : 1;
}
