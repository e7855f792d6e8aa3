#include "read_map_image.h"

#include <new>

#include "convert_samples.h"
#include "read_image.h"

namespace
{

// Sizes the raster's buffers for the map (every sample is written after).
void set_size(map_raster& out, int width, int height, int depth)
{
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    out.width = width;
    out.height = height;
    out.depth = depth;
    if (depth == 16) {
        out.rgb8 = {};
        out.rgb16.resize(3 * n);
    } else {
        out.rgb16 = {};
        out.rgb8.resize(3 * n);
    }
    out.data.resize(n);
}

// Rows of decoded samples into the map: the colour through the frame's
// conversion, the mask from alpha or from the colour. Rows may come in any
// order, from several threads at once.
struct map_writer {
    map_raster* map = nullptr;
    bool alpha = false;
    size_t row_samples = 0;  // decoded samples a row
    size_t sample_bytes = 1;
    bool bytes_as_they_are = false;  // 8-bit samples of 0...255: the map's own values
    rgb16_writer colour;
};

map_writer make_map_writer(const decoded_image& layout, map_raster& out)
{
    set_size(out, layout.width, layout.height, depth_of(layout));
    map_writer w;
    w.map = &out;
    w.alpha = layout.alpha;
    w.row_samples = static_cast<size_t>(layout.width) * samples_per_pixel(layout);
    w.sample_bytes = bytes_per_sample(layout.type);
    w.bytes_as_they_are = layout.type == sample_type::u8 && layout.max == 255;
    w.colour = make_rgb16_writer(layout, out.depth == 16 ? out.rgb16.data() : nullptr);
    return w;
}

// Whether the pixel's alpha, the last of its `stride` samples, is above 0.
bool opaque(const void* row, sample_type type, int stride, size_t x)
{
    const size_t i = x * static_cast<size_t>(stride) + static_cast<size_t>(stride - 1);
    if (type == sample_type::u8) return static_cast<const uint8_t*>(row)[i] != 0;
    return static_cast<const uint16_t*>(row)[i] != 0;
}

// An 8-bit map's row of 8-bit samples of 0...255, and its mask: the colour
// as it is (the frame's v * 257 rounds back to v), grey spread over three.
void write_byte_row(const map_writer& w, int y, const uint8_t* row)
{
    map_raster& m = *w.map;
    const size_t width = static_cast<size_t>(m.width);
    const size_t first = static_cast<size_t>(y) * width;
    uint8_t* to = m.rgb8.data() + 3 * first;
    uint8_t* mask = m.data.data() + first;
    const int channels = w.colour.channels, stride = w.colour.stride;
    for (size_t x = 0; x < width; x++, row += stride, to += 3) {
        for (int c = 0; c < 3; c++) to[c] = row[channels == 3 ? c : 0];
        mask[x] = w.alpha ? row[stride - 1] != 0 : (to[0] | to[1] | to[2]) != 0;
    }
}

void write_map_row(const map_writer& w, int y, const void* row, std::vector<uint16_t>& row16)
{
    map_raster& m = *w.map;
    const size_t width = static_cast<size_t>(m.width);
    const size_t first = static_cast<size_t>(y) * width;
    const uint16_t* colour;
    if (m.depth == 16) {
        write_rgb16_rows(w.colour, y, 1, row);
        colour = m.rgb16.data() + 3 * first;
    } else {
        rgb16_writer at_row = w.colour;
        row16.resize(3 * width);
        at_row.raster = row16.data();
        write_rgb16_rows(at_row, 0, 1, row);
        colour = row16.data();
        uint8_t* to = m.rgb8.data() + 3 * first;
        // An 8-bit sample is held as v * 257 at 16 bits; the rounding keeps v.
        for (size_t k = 0; k < 3 * width; k++)
            to[k] = static_cast<uint8_t>((colour[k] + 128) / 257);
    }
    uint8_t* mask = m.data.data() + first;
    const int stride = w.colour.stride;
    for (size_t x = 0; x < width; x++)
        mask[x] = w.alpha ? opaque(row, w.colour.scale.type, stride, x)
                          : (colour[3 * x] | colour[3 * x + 1] | colour[3 * x + 2]) != 0;
}

void write_map_rows(const map_writer& w, int y0, int rows, const void* samples)
{
    const unsigned char* row = static_cast<const unsigned char*>(samples);
    std::vector<uint16_t> row16;
    for (int y = y0; y < y0 + rows; y++, row += w.row_samples * w.sample_bytes) {
        if (w.bytes_as_they_are)
            write_byte_row(w, y, row);
        else
            write_map_row(w, y, row, row16);
    }
}

// A map whose samples were decoded whole: real samples need the whole image
// for their scale, and only come at depth 16.
void convert_whole(decoded_image& d, map_raster& out)
{
    if (d.type != sample_type::real) {
        map_writer w = make_map_writer(d, out);
        const void* samples = d.type == sample_type::u8    ? static_cast<const void*>(d.u8.data())
                              : d.type == sample_type::u16 ? static_cast<const void*>(d.u16.data())
                                                           : static_cast<const void*>(d.u32.data());
        write_map_rows(w, 0, d.height, samples);
        return;
    }
    set_size(out, d.width, d.height, 16);
    to_rgb16(d, out.rgb16.data());
    const size_t n = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
    const uint16_t* c = out.rgb16.data();
    for (size_t p = 0; p < n; p++) out.data[p] = (c[3 * p] | c[3 * p + 1] | c[3 * p + 2]) != 0;
}

}  // namespace

bool read_map_info(const char* path, map_image_info& info, std::string& error)
{
    decode_request request;
    request.keep_alpha = true;
    request.header_only = true;
    decoded_image layout;
    if (!decode_image(path, layout, request, error)) return false;
    info.width = layout.width;
    info.height = layout.height;
    info.depth = depth_of(layout);
    return true;
}

bool read_map_image(const char* path, map_raster& out, std::string& error, int threads)
{
    map_writer writer;
    bool streamed = false;
    const row_sink sink{
        [&](const decoded_image& layout) {
            writer = make_map_writer(layout, out);
            streamed = true;
            return true;
        },
        [&](int y0, int rows, const void* samples) { write_map_rows(writer, y0, rows, samples); },
        true};
    decode_request request;
    request.keep_alpha = true;
    request.sink = &sink;
    request.threads = threads;
    decoded_image d;
    try {
        if (!decode_image(path, d, request, error)) return false;
        if (!streamed) convert_whole(d, out);
    } catch (const std::bad_alloc&) {
        out = map_raster{};
        error = "Memory allocation failed.\n";
        return false;
    }
    return true;
}
