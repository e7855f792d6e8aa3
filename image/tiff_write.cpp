#include "tiff_write.h"

#include <algorithm>
#include <vector>

namespace
{

// Field types of the directory entries (TIFF 6.0, section 2).
constexpr uint16_t type_short = 3;
constexpr uint16_t type_long = 4;

struct tiff_entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint32_t> values;  // inline when they fit in 4 bytes, else at `offset`
    uint32_t offset = 0;
    uint32_t bytes() const { return count * (type == type_short ? 2 : 4); }
};

void put16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void put32(std::vector<unsigned char>& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void put_values(std::vector<unsigned char>& out, const tiff_entry& e)
{
    for (const uint32_t v : e.values) e.type == type_short ? put16(out, v) : put32(out, v);
}

}  // namespace

bool write_tiff(std::FILE* f, int width, int height, int depth, int channels,
                const uint16_t* samples)
{
    if (width < 1 || height < 1 || (depth != 8 && depth != 16) || (channels != 1 && channels != 3))
        return false;
    const uint64_t bytes = depth / 8;
    const uint64_t row_bytes = static_cast<uint64_t>(width) * channels * bytes;
    const uint64_t image_bytes = row_bytes * static_cast<uint64_t>(height);
    const uint64_t rows_per_strip_wide =
        row_bytes >= tiff_strip_bytes ? 1 : tiff_strip_bytes / row_bytes;
    const uint32_t rows_per_strip = static_cast<uint32_t>(
        rows_per_strip_wide < static_cast<uint64_t>(height) ? rows_per_strip_wide : height);
    const uint32_t strips = static_cast<uint32_t>((height + rows_per_strip - 1) / rows_per_strip);

    std::vector<tiff_entry> entries = {
        {256, type_long, 1, {static_cast<uint32_t>(width)}},
        {257, type_long, 1, {static_cast<uint32_t>(height)}},
        {258, type_short, static_cast<uint32_t>(channels),
         std::vector<uint32_t>(channels, static_cast<uint32_t>(depth))},
        {259, type_short, 1, {1}},                        // no compression
        {262, type_short, 1, {channels == 3 ? 2u : 1u}},  // RGB, or grey with 0 black
        {273, type_long, strips, std::vector<uint32_t>(strips)},
        {277, type_short, 1, {static_cast<uint32_t>(channels)}},
        {278, type_long, 1, {rows_per_strip}},
        {279, type_long, strips, std::vector<uint32_t>(strips)},
        {284, type_short, 1, {1}},  // samples of a pixel together
    };
    // Header, directory, the values that don't fit in an entry, the strips.
    uint64_t at = 8 + 2 + 12 * entries.size() + 4;
    for (tiff_entry& e : entries)
        if (e.bytes() > 4) {
            e.offset = static_cast<uint32_t>(at);
            at += e.bytes();
        }
    at += at & 1;  // the strips begin on a word boundary
    if (at + image_bytes > UINT32_MAX) return false;
    for (uint32_t s = 0; s < strips; s++) {
        const uint64_t first = static_cast<uint64_t>(s) * rows_per_strip;
        const uint64_t rows = std::min<uint64_t>(rows_per_strip, height - first);
        entries[5].values[s] = static_cast<uint32_t>(at + first * row_bytes);
        entries[8].values[s] = static_cast<uint32_t>(rows * row_bytes);
    }

    std::vector<unsigned char> head = {'I', 'I'};
    put16(head, 42);
    put32(head, 8);
    put16(head, static_cast<uint32_t>(entries.size()));
    for (const tiff_entry& e : entries) {
        put16(head, e.tag);
        put16(head, e.type);
        put32(head, e.count);
        if (e.bytes() > 4) {
            put32(head, e.offset);
        } else {
            const size_t before = head.size();
            put_values(head, e);
            head.resize(before + 4, 0);
        }
    }
    put32(head, 0);  // no next directory
    for (const tiff_entry& e : entries)
        if (e.bytes() > 4) put_values(head, e);
    head.resize(at, 0);
    if (std::fwrite(head.data(), 1, head.size(), f) != head.size()) return false;

    // The samples, rows in blocks of about a megabyte.
    const size_t pixels_per_row = static_cast<size_t>(width) * channels;
    const size_t rows_per_block = row_bytes >= (1u << 20) ? 1 : (1u << 20) / row_bytes;
    std::vector<unsigned char> block;
    for (int y = 0; y < height; y += static_cast<int>(rows_per_block)) {
        const size_t rows = std::min<size_t>(rows_per_block, static_cast<size_t>(height - y));
        block.resize(rows * row_bytes);
        const uint16_t* in = samples + static_cast<size_t>(y) * pixels_per_row;
        unsigned char* out = block.data();
        for (size_t k = 0; k < rows * pixels_per_row; k++) {
            *out++ = static_cast<unsigned char>(in[k] & 0xff);
            if (bytes == 2) *out++ = static_cast<unsigned char>(in[k] >> 8);
        }
        if (std::fwrite(block.data(), row_bytes, rows, f) != rows) return false;
    }
    return std::fflush(f) == 0;
}
