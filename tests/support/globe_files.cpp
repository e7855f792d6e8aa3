#include "globe_files.h"

#include <cmath>
#include <cstdio>

#include "png_write.h"
#include "run_program.h"

bool write_test_map(const std::string& path, const test_map& m, int depth,
                    const map_metadata* record)
{
    const double max = depth == 16 ? 65535 : 255;
    const size_t n = static_cast<size_t>(m.width) * m.height;
    std::vector<uint16_t> samples(n * 4);
    for (size_t p = 0; p < n; p++) {
        const bool data = m.data.empty() || m.data[p] != 0;
        for (int c = 0; c < 3; c++) {
            const double v = std::round(std::fmin(1.0, std::fmax(0.0, m.rgb[p * 3 + c])) * max);
            samples[p * 4 + c] = data ? static_cast<uint16_t>(v) : 0;
        }
        samples[p * 4 + 3] = data ? static_cast<uint16_t>(max) : 0;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = write_png(f, m.width, m.height, depth, 4, samples.data(), 1);
    if (std::fclose(f) != 0 || !ok) return false;
    if (record != nullptr)
        write_file(path + ".json", json_object(metadata_members(*record)) + "\n");
    return true;
}
