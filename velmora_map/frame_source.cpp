#include "frame_source.h"

#include <new>
#include <utility>

#include "convert_samples.h"
#include "parallel_rows.h"
#include "read_image.h"

namespace
{

// Each row's pixels in reverse order, `stride` samples a pixel.
template <class Sample, class Vector>
void mirror_rows(Vector& v, int width, int height, int stride)
{
    if (v.empty()) return;
    const size_t w = static_cast<size_t>(width), n = static_cast<size_t>(stride);
    for (int y = 0; y < height; y++) {
        Sample* row = v.data() + static_cast<size_t>(y) * w * n;
        for (size_t a = 0, b = w - 1; a < b; a++, b--)
            for (size_t c = 0; c < n; c++) std::swap(row[a * n + c], row[b * n + c]);
    }
}

void mirror(decoded_image& d)
{
    const int stride = samples_per_pixel(d);
    mirror_rows<uint8_t>(d.u8, d.width, d.height, stride);
    mirror_rows<uint16_t>(d.u16, d.width, d.height, stride);
    mirror_rows<uint32_t>(d.u32, d.width, d.height, stride);
    mirror_rows<double>(d.real, d.width, d.height, stride);
}

bool holds_samples(const decoded_image& d)
{
    return !d.u8.empty() || !d.u16.empty() || !d.u32.empty() || !d.real.empty();
}

// The samples' memory given back (an assignment of {} would keep it).
void let_go(decoded_image& d)
{
    d.u8 = raster_vector<uint8_t>();
    d.u16 = raster_vector<uint16_t>();
    d.u32 = std::vector<uint32_t>();
    d.real = std::vector<double>();
}

}  // namespace

bool read_frame_source(const char* path, bool flip, frame_source& out, std::string& error)
{
    out = frame_source{};
    try {
        if (!decode_image(path, out.decoded, {}, error)) return false;
        if (flip) mirror(out.decoded);
    } catch (const std::bad_alloc&) {
        out = frame_source{};
        error = "Memory allocation failed.\n";
        return false;
    }
    return true;
}

// Bytes of 0...255 the frame holds as v * 257: the store is the frame less
// that factor, and the decoded samples need not stay for it.
bool store_in_frame(const decoded_image& d)
{
    return d.type == sample_type::u8 && d.max == 255;
}

const frame& full_frame(frame_source& s, int threads)
{
    if (s.full.width != 0) return s.full;
    decoded_image& d = s.decoded;
    // The integer samples, or nullptr for real ones.
    const void* samples = d.type == sample_type::real ? nullptr : samples_of(d);
    const bool own_layout =
        d.type == sample_type::u16 && d.max == 65535 && d.channels == 3 && !d.alpha;
    if (own_layout || samples == nullptr) {
        // Taken over as they are, or real samples (their scale is the
        // whole image's): as the frame reader makes it.
        to_frame(d, s.full);
    } else {
        // Integer samples scaled row by row, on threads.
        frame& f = s.full;
        f.width = d.width;
        f.height = d.height;
        f.depth = depth_of(d);
        f.date_obs = d.date_obs;
        f.exptime = d.exptime;
        f.rgb.resize(static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 3);
        const rgb16_writer writer = make_rgb16_writer(d, f.rgb.data());
        const size_t row_bytes =
            static_cast<size_t>(d.width) * samples_per_pixel(d) * bytes_per_sample(d.type);
        parallel_rows(d.height, default_band_rows, threads, [&](int first, int end) {
            write_rgb16_rows(writer, first, end - first,
                             static_cast<const unsigned char*>(samples) + first * row_bytes);
        });
    }
    if (store_in_frame(d)) let_go(d);
    return s.full;
}

bool store_is_frame(const frame_source& s)
{
    return store_in_frame(s.decoded);
}

const rgb_image& store8(frame_source& s, int threads)
{
    if (s.store) return s.store;
    decoded_image& d = s.decoded;
    if (!holds_samples(d) && s.full.width != 0 && store_in_frame(d)) {
        s.store = make_rgb_image(d.width, d.height);
        if (!s.store) throw std::bad_alloc();
        const size_t row = static_cast<size_t>(d.width) * 3;
        parallel_rows(d.height, default_band_rows, threads, [&](int first, int end) {
            const uint16_t* in = s.full.rgb.data() + static_cast<size_t>(first) * row;
            unsigned char* out = rgb_raster(s.store) + static_cast<size_t>(first) * row;
            for (size_t i = 0; i < static_cast<size_t>(end - first) * row; i++)
                out[i] = static_cast<unsigned char>(in[i] / 257);
        });
        s.full = frame{};
        return s.store;
    }
    // The frame took the decoded samples over (16-bit RGB): they come back.
    if (!holds_samples(d) && s.full.width != 0 && d.type == sample_type::u16)
        d.u16 = std::move(s.full.rgb);
    s.full = frame{};
    if (d.type == sample_type::u8 && d.max == 255 && d.channels == 3 && !d.alpha) {
        s.store = rgb_image_of(std::move(d.u8), d.width, d.height);
    } else {
        s.store = make_rgb_image(d.width, d.height);
        if (s.store) to_rgb8(d, rgb_raster(s.store));
    }
    if (!s.store) throw std::bad_alloc();
    let_go(d);
    return s.store;
}

void release_samples(frame_source& s)
{
    let_go(s.decoded);
    s.full = frame{};
    s.store = rgb_image{};
}
