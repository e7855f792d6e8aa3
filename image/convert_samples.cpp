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

// Writes three channels a pixel, out[3 p + c] = value(i) for the sample i
// of pixel p's colour channel c (grey spread over three), `stride` samples a
// pixel in the input (one more than the colour when alpha follows it).
template <typename T, typename F>
void fill(T* out, size_t pixels, int channels, int stride, F value)
{
    if (channels == 3 && stride == 3) {
        for (size_t i = 0; i < pixels * 3; i++) out[i] = value(i);
    } else if (channels == 3) {
        for (size_t p = 0, i = 0; p < pixels; p++, i += stride, out += 3)
            for (int c = 0; c < 3; c++) out[c] = value(i + c);
    } else {
        for (size_t p = 0, i = 0; p < pixels; p++, i += stride, out += 3)
            out[0] = out[1] = out[2] = value(i);
    }
}

template <typename T>
integer_scale<T> make_scale(sample_type type, uint64_t max, uint64_t top)
{
    integer_scale<T> s{type, max, top, {}};
    if (type == sample_type::u8) s.table = rescale_table<T>(256, max, top);
    if (type == sample_type::u16 && !(max == 65535 && (top == 255 || top == 65535)))
        s.table = rescale_table<T>(65536, max, top);
    return s;
}

template <typename T>
void scale_run(const integer_scale<T>& s, const void* samples, size_t pixels, int channels,
               int stride, T* out)
{
    switch (s.type) {
        case sample_type::u8: {
            const uint8_t* in = static_cast<const uint8_t*>(samples);
            fill(out, pixels, channels, stride, [&](size_t i) { return s.table[in[i]]; });
            break;
        }
        case sample_type::u16: {
            const uint16_t* in = static_cast<const uint16_t*>(samples);
            if (!s.table.empty()) {
                fill(out, pixels, channels, stride, [&](size_t i) { return s.table[in[i]]; });
                break;
            }
            if (s.top == 65535) {  // 16 bits kept as they are
                fill(out, pixels, channels, stride,
                     [&](size_t i) { return static_cast<T>(in[i]); });
                break;
            }
            // (v * 255 + 32767) / 65535 without a division: for every
            // 16-bit v, x / 65535 = (x + 1 + x / 65536) / 65536.
            fill(out, pixels, channels, stride, [&](size_t i) {
                const uint32_t x = in[i] * 255u + 32767u;
                return static_cast<T>((x + 1 + (x >> 16)) >> 16);
            });
            break;
        }
        case sample_type::u32: {
            const uint32_t* in = static_cast<const uint32_t*>(samples);
            fill(out, pixels, channels, stride,
                 [&](size_t i) { return static_cast<T>(rescale(in[i], s.max, s.top)); });
            break;
        }
        case sample_type::real:
            break;
    }
}

template <typename T>
void convert(const decoded_image& d, T* out, uint64_t top)
{
    const size_t pixels = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
    const int stride = samples_per_pixel(d);
    if (d.type != sample_type::real) {
        scale_run(make_scale<T>(d.type, d.max, top), samples_of(d), pixels, d.channels, stride,
                  out);
        return;
    }
    const double white = real_white(d.real);
    const double t = static_cast<double>(top);
    fill(out, pixels, d.channels, stride,
         [&](size_t i) { return real_to<T>(d.real[i], white, t); });
}

template <typename T>
row_writer<T> make_writer(const decoded_image& layout, T* raster, uint64_t top)
{
    return {layout.width, layout.channels, samples_per_pixel(layout), raster,
            make_scale<T>(layout.type, layout.max, top)};
}

template <typename T>
void write_rows(const row_writer<T>& w, int y0, int rows, const void* samples)
{
    const size_t pixels = static_cast<size_t>(w.width) * static_cast<size_t>(rows);
    scale_run(w.scale, samples, pixels, w.channels, w.stride,
              w.raster + static_cast<size_t>(y0) * static_cast<size_t>(w.width) * 3);
}

}  // namespace

void to_frame(decoded_image& d, frame& out)
{
    out.width = d.width;
    out.height = d.height;
    out.depth = depth_of(d);
    out.date_obs = d.date_obs;
    out.exptime = d.exptime;
    if (d.type == sample_type::u16 && d.max == 65535 && d.channels == 3 && !d.alpha) {
        out.rgb = std::move(d.u16);
        return;
    }
    out.rgb.resize(static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 3);
    convert(d, out.rgb.data(), 65535);
}

void to_rgb16(const decoded_image& d, uint16_t* raster)
{
    convert(d, raster, 65535);
}

void to_rgb8(const decoded_image& d, unsigned char* raster)
{
    convert(d, raster, 255);
}

rgb8_writer make_rgb8_writer(const decoded_image& layout, unsigned char* raster)
{
    return make_writer(layout, raster, 255);
}

rgb16_writer make_rgb16_writer(const decoded_image& layout, uint16_t* raster)
{
    return make_writer(layout, raster, 65535);
}

void write_rgb8_rows(const rgb8_writer& w, int y0, int rows, const void* samples)
{
    write_rows(w, y0, rows, samples);
}

void write_rgb16_rows(const rgb16_writer& w, int y0, int rows, const void* samples)
{
    write_rows(w, y0, rows, samples);
}
