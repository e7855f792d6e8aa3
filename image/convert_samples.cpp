#include "convert_samples.h"

#include <cmath>

namespace
{

// The integer rule, one division a value: v on 0...max scaled to 0...top.
uint64_t rescale(uint64_t v, uint64_t max, uint64_t top)
{
    if (v > max) v = max;
    return (v * top + max / 2) / max;
}

template <typename T>
std::vector<T> rescale_table(size_t size, uint64_t max, uint64_t top)
{
    std::vector<T> table(size);
    for (size_t v = 0; v < size; v++) table[v] = static_cast<T>(rescale(v, max, top));
    return table;
}

// Real samples mean 0...1 unless some finite sample exceeds 1; then they
// mean 0...65535.
double real_white(const std::vector<double>& samples)
{
    for (const double v : samples)
        if (v > 1 && std::isfinite(v)) return 65535;
    return 1;
}

// The nearest value on 0...top of a real sample on 0...white, clamped;
// NaN counts as 0.
template <typename T>
T real_to(double v, double white, double top)
{
    if (!(v > 0)) return 0;
    if (v >= white) return static_cast<T>(top);
    const double scaled = white == 1 ? v * top + 0.5 : v * top / white + 0.5;
    return static_cast<T>(scaled);
}

// Applies `value(i)` to every sample i, grey spread over three channels.
template <typename T, typename F>
void fill(T* out, size_t pixels, int channels, F value)
{
    if (channels == 3) {
        for (size_t i = 0; i < pixels * 3; i++) out[i] = value(i);
    } else {
        for (size_t i = 0; i < pixels; i++, out += 3) out[0] = out[1] = out[2] = value(i);
    }
}

template <typename T>
void convert(const decoded_image& d, T* out, uint64_t top)
{
    const size_t pixels = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
    switch (d.type) {
        case sample_type::u8: {
            const std::vector<T> table = rescale_table<T>(256, d.max, top);
            fill(out, pixels, d.channels, [&](size_t i) { return table[d.u8[i]]; });
            break;
        }
        case sample_type::u16: {
            const std::vector<T> table = rescale_table<T>(65536, d.max, top);
            fill(out, pixels, d.channels, [&](size_t i) { return table[d.u16[i]]; });
            break;
        }
        case sample_type::u32:
            fill(out, pixels, d.channels,
                 [&](size_t i) { return static_cast<T>(rescale(d.u32[i], d.max, top)); });
            break;
        case sample_type::real: {
            const double white = real_white(d.real);
            const double t = static_cast<double>(top);
            fill(out, pixels, d.channels,
                 [&](size_t i) { return real_to<T>(d.real[i], white, t); });
            break;
        }
    }
}

}  // namespace

void to_frame(decoded_image& d, frame& out)
{
    out.width = d.width;
    out.height = d.height;
    out.depth = d.type != sample_type::real && d.max <= 255 ? 8 : 16;
    out.date_obs = d.date_obs;
    out.exptime = d.exptime;
    if (d.type == sample_type::u16 && d.max == 65535 && d.channels == 3) {
        out.rgb = std::move(d.u16);
        return;
    }
    out.rgb.resize(static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 3);
    convert(d, out.rgb.data(), 65535);
}

void to_rgb8(const decoded_image& d, unsigned char* raster)
{
    convert(d, raster, 255);
}
