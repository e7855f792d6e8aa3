#include "blend.h"

#include <algorithm>
#include <cmath>

#include "parallel_rows.h"

namespace
{

bool is_covered(const blend_planes& p, size_t k)
{
    return p.mode == blend_mode::mean ? p.weight_sum[k] > 0 : p.top_index[k] != 0;
}

uint16_t to_depth(double v, int depth)
{
    const double scaled = depth == 16 ? v : v / 257;
    const double top = depth == 16 ? 65535 : 255;
    const double r = std::floor(scaled + 0.5);
    return static_cast<uint16_t>(std::clamp(r, 0.0, top));
}

// floor(x + 0.5) within 0...65535: x + 0.5 clamped first, then its whole
// part (floor and truncation agree from 0 on), without a call to floor.
uint16_t nearest_sample(double x)
{
    return static_cast<uint16_t>(std::clamp(x + 0.5, 0.0, 65535.0));
}

}  // namespace

void start_blend(blend_planes& p, int width, int height, blend_mode mode, bool sources)
{
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    p = blend_planes{};
    p.width = width;
    p.height = height;
    p.mode = mode;
    // Fresh planes: zero as allocated.
    if (mode == blend_mode::mean) {
        p.mean.resize(3 * n);
        p.weight_sum.resize(n);
    }
    if (mode == blend_mode::best) p.top_rgb.resize(3 * n);
    if (mode == blend_mode::best || sources) {
        p.top_weight.resize(n);
        p.top_index.resize(n);
    }
}

void add_map(blend_planes& p, const map_raster& map, const row_weights_fn& weigh,
             const double gains[3], int index, int threads)
{
    const float g[3] = {static_cast<float>(gains[0]), static_cast<float>(gains[1]),
                        static_cast<float>(gains[2])};
    const bool top = !p.top_index.empty();
    const size_t w = static_cast<size_t>(p.width);
    parallel_rows(p.height, default_band_rows, threads, [&](int first, int end) {
        std::vector<float> weight(w);
        for (int row = first; row < end; row++) {
            weigh(row, weight.data());
            for (size_t j = 0; j < w; j++) {
                const float wk = weight[j];
                if (!(wk > 0)) continue;
                const size_t k = static_cast<size_t>(row) * w + j;
                float v[3];
                for (int c = 0; c < 3; c++) v[c] = std::min(g[c] * map.sample(3 * k + c), 65535.0f);
                if (p.mode == blend_mode::mean) {
                    // The running mean moves towards this map's pixel by its share
                    // of the weight; rounded to 1/65535 of full scale each time.
                    const float total = p.weight_sum[k] + wk;
                    const double share = static_cast<double>(wk) / total;
                    uint16_t* m = &p.mean[3 * k];
                    for (int c = 0; c < 3; c++) {
                        const double moved = m[c] + share * (v[c] - m[c]);
                        m[c] = nearest_sample(moved);
                    }
                    p.weight_sum[k] = total;
                }
                if (top && wk > p.top_weight[k]) {
                    p.top_weight[k] = wk;
                    p.top_index[k] = static_cast<uint16_t>(index);
                    if (p.mode == blend_mode::best)
                        for (int c = 0; c < 3; c++)
                            p.top_rgb[3 * k + c] = static_cast<uint16_t>(std::floor(v[c] + 0.5f));
                }
            }
        }
    });
}

long long covered_pixels(const blend_planes& p)
{
    const size_t n = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    long long count = 0;
    for (size_t k = 0; k < n; k++) count += is_covered(p, k);
    return count;
}

namespace
{

template <class Sample>
void finish_samples(const blend_planes& p, int depth, int channels, raster_vector<Sample>& samples,
                    int threads)
{
    const size_t w = static_cast<size_t>(p.width);
    samples.resize(w * static_cast<size_t>(p.height) * channels);  // every sample written below
    const Sample opaque = depth == 16 ? 65535 : 255;
    parallel_rows(p.height, default_band_rows, threads, [&](int first, int end) {
        for (size_t k = first * w; k < end * w; k++) {
            Sample* out = &samples[k * channels];
            if (!is_covered(p, k)) {
                for (int c = 0; c < channels; c++) out[c] = 0;
                continue;
            }
            for (int c = 0; c < 3; c++) {
                const double v =
                    p.mode == blend_mode::mean ? p.mean[3 * k + c] : p.top_rgb[3 * k + c];
                out[c] = static_cast<Sample>(to_depth(v, depth));
            }
            if (channels == 4) out[3] = opaque;
        }
    });
}

}  // namespace

void finish_blend(const blend_planes& p, int depth, int channels, raster_vector<uint16_t>& samples,
                  int threads)
{
    finish_samples(p, depth, channels, samples, threads);
}

void finish_blend(const blend_planes& p, int channels, raster_vector<uint8_t>& samples, int threads)
{
    finish_samples(p, 8, channels, samples, threads);
}

void source_indices(const blend_planes& p, raster_vector<uint16_t>& samples)
{
    samples.assign(p.top_index.begin(), p.top_index.end());
}
