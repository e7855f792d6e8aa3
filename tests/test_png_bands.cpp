// PNG files of bands: the writer's files read band by band on threads, to
// the samples written; any file that breaks the bands' promise read as
// libpng reads it, to the same samples or the same refusal.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "png_bands.h"
#include "png_write.h"
#include "read_image.h"
#include "read_map_image.h"
#include "run_program.h"

namespace
{

using bytes = std::vector<unsigned char>;

void put32(bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
}

struct png_chunk {
    std::string type;
    bytes data;
};

bytes png_file(const std::vector<png_chunk>& chunks)
{
    bytes f = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const png_chunk& c : chunks) {
        put32(f, static_cast<uint32_t>(c.data.size()));
        const size_t at = f.size();
        f.insert(f.end(), c.type.begin(), c.type.end());
        f.insert(f.end(), c.data.begin(), c.data.end());
        put32(f, static_cast<uint32_t>(crc32(0, f.data() + at, static_cast<uInt>(f.size() - at))));
    }
    return f;
}

// Raw deflate of `in`, ended by `flush` (Z_SYNC_FLUSH, Z_FULL_FLUSH or
// Z_FINISH), on the stream `z` (so that it may refer back into what it
// deflated before).
bytes deflate_on(z_stream& z, const bytes& in, int flush)
{
    bytes out(in.size() + in.size() / 100 + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
    // What deflate left unwritten is cut off (erased: the buffer never grows).
    out.erase(out.end() - z.avail_out, out.end());
    return out;
}

// The image a case is made of: 8-bit RGBA, the filtered rows (filter types
// as `filter_of` says for each row) and the samples they hold.
struct test_image {
    int width = 37, height = 40;
    std::vector<bytes> rows;  // filter byte and the filtered samples
    std::vector<uint16_t> samples;
};

uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Rows that repeat every `period` rows (0: none).
test_image make_image(const std::vector<int>& filter_of, int period = 0)
{
    test_image t;
    const size_t n = static_cast<size_t>(t.width) * 4;
    bytes above(n, 0);
    for (int y = 0; y < t.height; y++) {
        bytes row(n);
        const size_t v = static_cast<size_t>(period > 0 ? y % period : y);
        for (size_t i = 0; i < n; i++)
            row[i] = static_cast<unsigned char>((i * 7 + v * 29 + i * v) % 251);
        for (size_t i = 3; i < n; i += 4) row[i] = (i / 4 + v) % 5 == 0 ? 0 : 255;
        for (const unsigned char v : row) t.samples.push_back(v);
        const int type = filter_of[static_cast<size_t>(y)];
        bytes f = {static_cast<unsigned char>(type)};
        for (size_t i = 0; i < n; i++) {
            const int left = i >= 4 ? row[i - 4] : 0, up = y > 0 ? above[i] : 0;
            const int corner = i >= 4 && y > 0 ? above[i - 4] : 0;
            const int pred = type == 1   ? left
                             : type == 2 ? up
                             : type == 3 ? (left + up) / 2
                             : type == 4 ? paeth(left, up, corner)
                                         : 0;
            f.push_back(static_cast<unsigned char>(row[i] - pred));
        }
        t.rows.push_back(f);
        above = row;
    }
    return t;
}

bytes rows_of(const test_image& t, int first, int end)
{
    bytes b;
    for (int y = first; y < end; y++) b.insert(b.end(), t.rows[y].begin(), t.rows[y].end());
    return b;
}

// How a case lays out the bands.
struct layout {
    uint32_t declared_rows = 6;  // in the band chunk (0: no chunk)
    int band_rows = 6;           // as the data is cut
    bool one_stream = false;     // one deflate stream across the bands
    int final_in_band = -1;      // this band deflated as the stream's end
    int split_band = -1;         // this band's data in two IDAT chunks
    int extra_row_band = -1;     // this band's data holds its first row twice
    bool unknown_chunk = false;  // a chunk this reader doesn't know, before the image data
    bool chunk_between = false;  // a text chunk between two IDAT chunks
    bool bad_adler = false;
    int bad_crc_band = -1;
    size_t cut = 0;  // bytes cut off the file's end
};

bytes banded_png(const test_image& t, const layout& l, const char* band_chunk = png_bands_chunk)
{
    bytes ihdr;
    put32(ihdr, static_cast<uint32_t>(t.width));
    put32(ihdr, static_cast<uint32_t>(t.height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    std::vector<png_chunk> chunks = {{"IHDR", ihdr}};
    if (l.unknown_chunk) chunks.push_back({"vlZz", {1, 2, 3}});
    if (l.declared_rows > 0) {
        bytes b;
        put32(b, l.declared_rows);
        chunks.push_back({band_chunk, b});
    }
    uLong adler = adler32(0, nullptr, 0);
    z_stream z{};
    if (l.one_stream) deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const int bands = (t.height + l.band_rows - 1) / l.band_rows;
    for (int k = 0; k < bands; k++) {
        const int first = k * l.band_rows, end = std::min(t.height, first + l.band_rows);
        bytes raw = rows_of(t, first, end);
        adler = adler32(adler, raw.data(), static_cast<uInt>(raw.size()));
        if (k == l.extra_row_band)
            raw.insert(raw.end(), t.rows[first].begin(), t.rows[first].end());
        const bool last = k + 1 == bands;
        if (!l.one_stream) deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        bytes data = deflate_on(z, raw, last || k == l.final_in_band ? Z_FINISH : Z_SYNC_FLUSH);
        if (!l.one_stream) deflateEnd(&z);
        if (k == 0) data.insert(data.begin(), {0x78, 0x9c});
        if (last) put32(data, static_cast<uint32_t>(l.bad_adler ? adler + 1 : adler));
        if (k == l.split_band) {
            chunks.push_back({"IDAT", bytes(data.begin(), data.begin() + data.size() / 2)});
            chunks.push_back({"IDAT", bytes(data.begin() + data.size() / 2, data.end())});
        } else {
            chunks.push_back({"IDAT", data});
        }
        if (l.chunk_between && k == 1) chunks.push_back({"tEXt", {'a', 0, 'b'}});
    }
    if (l.one_stream) deflateEnd(&z);
    chunks.push_back({"IEND", {}});
    bytes f = png_file(chunks);
    if (l.bad_crc_band >= 0) {
        // The chunk's last data byte changed: its checksum no longer holds.
        int seen = -1;
        for (size_t at = 8; at + 12 <= f.size();) {
            const uint32_t n =
                static_cast<uint32_t>(f[at] << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3]);
            if (std::string(f.begin() + at + 4, f.begin() + at + 8) == "IDAT" &&
                ++seen == l.bad_crc_band)
                f[at + 7 + n] ^= 0x10;
            at += 12 + n;
        }
    }
    f.resize(f.size() - l.cut);
    return f;
}

struct read_result {
    bool ok = false;
    std::string error;
    std::vector<uint16_t> samples;
    bool operator==(const read_result&) const = default;
};

read_result read_png(const std::string& path, const bytes& file, int threads,
                     const std::string& name_as)
{
    write_file(path, std::string(file.begin(), file.end()));
    decode_request r;
    r.keep_alpha = true;
    r.threads = threads;
    decoded_image d;
    read_result out;
    out.ok = decode_image(path.c_str(), d, r, out.error);
    const size_t at = out.error.find(path);
    if (at != std::string::npos) out.error.replace(at, path.size(), name_as);
    out.samples.assign(d.u8.begin(), d.u8.end());
    return out;
}

bool taken_by_bands(const std::string& path, int threads)
{
    decoded_image d;
    decode_request r;
    r.keep_alpha = true;
    r.threads = threads;
    return decode_png_bands(path.c_str(), read_file(path).size(), d, r).decoded;
}

std::vector<uint16_t> random_samples(size_t n, int top, unsigned seed)
{
    std::vector<uint16_t> s(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1664525u + 1013904223u;
        // Runs of equal samples among noise, as a map's sky and surface.
        s[i] = static_cast<uint16_t>((i / 97) % 3 == 0 ? (i / 97) % top : (x >> 8) % (top + 1));
    }
    return s;
}

}  // namespace

// The writer's files, of several bands, in every layout: taken band by band
// on one thread and on several, to the samples written, alpha kept or left
// out, and rows handed to a sink in any order (the map reader).
TEST(PngBands, WritersFilesReadBandByBandToTheSamplesWritten)
{
    const std::string dir = make_temp_dir();
    struct {
        int width, height, depth, channels;
    } cases[] = {{2000, 700, 8, 1},  {1500, 400, 8, 2},  {1400, 300, 8, 3}, {3000, 200, 8, 4},
                 {2000, 120, 16, 1}, {1200, 160, 16, 3}, {2000, 100, 16, 4}};
    for (const auto& c : cases) {
        const std::string name =
            std::to_string(c.depth) + "-bit, " + std::to_string(c.channels) + " channels";
        const std::string path = dir + "/image.png";
        const size_t n = static_cast<size_t>(c.width) * c.height * c.channels;
        const std::vector<uint16_t> samples =
            random_samples(n, c.depth == 16 ? 65535 : 255, static_cast<unsigned>(c.channels));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(write_png(f, c.width, c.height, c.depth, c.channels, samples.data(), 3));
        std::fclose(f);
        const bool alpha = c.channels % 2 == 0, colour = c.channels >= 3;
        for (const int threads : {1, 4}) {
            EXPECT_TRUE(taken_by_bands(path, threads)) << name;
            for (const bool keep_alpha : {true, false}) {
                decode_request r;
                r.keep_alpha = keep_alpha;
                r.threads = threads;
                decoded_image d;
                std::string error;
                ASSERT_TRUE(decode_image(path.c_str(), d, r, error)) << error;
                std::vector<uint16_t> expected;
                const int kept = keep_alpha || !alpha ? c.channels : c.channels - 1;
                for (size_t i = 0; i < n; i++)
                    if (static_cast<int>(i % c.channels) < kept) expected.push_back(samples[i]);
                std::vector<uint16_t> got(d.u16.begin(), d.u16.end());
                if (c.depth == 8) got.assign(d.u8.begin(), d.u8.end());
                EXPECT_EQ(d.alpha, keep_alpha && alpha) << name;
                EXPECT_TRUE(got == expected) << name << ", " << threads << " threads";
            }
            map_raster m;
            std::string error;
            ASSERT_TRUE(read_map_image(path.c_str(), m, error, threads)) << error;
            bool same = true;
            for (size_t p = 0; p < static_cast<size_t>(c.width) * c.height && same; p++) {
                const uint16_t* s = &samples[p * c.channels];
                for (int k = 0; k < 3; k++) {
                    const uint16_t v = s[colour ? k : 0];
                    same = same && m.sample(3 * p + k) == (c.depth == 16 ? v : v * 257);
                }
                const bool data = alpha ? s[c.channels - 1] != 0
                                        : (s[0] | s[colour ? 1 : 0] | s[colour ? 2 : 0]) != 0;
                same = same && m.data[p] == (data ? 1 : 0);
            }
            EXPECT_TRUE(same) << name << ", the map reader, " << threads << " threads";
        }
    }
}

// A file that says it is made of bands but is not as it says (or is
// damaged) is not taken band by band: it reads as libpng reads it (the same
// file with the band chunk under another name, which libpng passes over as
// it passes over this one), valid PNG files to the samples they hold.
TEST(PngBands, BrokenPromisesReadAsLibpngReadsThem)
{
    std::vector<int> sub(40, 1), filters(40);
    for (size_t y = 0; y < filters.size(); y++) filters[y] = static_cast<int>(y % 5);
    filters[0] = 1;
    for (size_t y = 6; y < filters.size(); y += 6) filters[y] = y % 12 == 0 ? 0 : 1;
    std::vector<int> up_at_band = filters, paeth_at_band = filters;
    up_at_band[12] = 2;
    paeth_at_band[18] = 4;
    struct row {
        const char* name;
        const std::vector<int>* filters;
        layout l;
        int period;  // of the image's rows (0: none)
        bool taken;  // read band by band
        int valid;   // a PNG file libpng reads: 1, one it refuses: 0, either: -1
    };
    const auto with = [](auto change) {
        layout l;
        change(l);
        return l;
    };
    const row rows[] = {
        {"as the writer makes them", &sub, {}, 0, true, 1},
        {"filters of every type inside the bands", &filters, {}, 0, true, 1},
        {"no band chunk", &sub, with([](layout& l) { l.declared_rows = 0; }), 0, false, 1},
        {"a band more than declared", &sub, with([](layout& l) { l.declared_rows = 7; }), 0, false,
         1},
        {"a band less than declared", &sub, with([](layout& l) { l.declared_rows = 5; }), 0, false,
         1},
        {"an IDAT chunk in two", &sub, with([](layout& l) { l.split_band = 2; }), 0, false, 1},
        {"one deflate stream across the bands", &sub, with([](layout& l) { l.one_stream = true; }),
         6, false, 1},
        {"a band's first row filtered Up", &up_at_band, {}, 0, false, 1},
        {"a band's first row filtered Paeth", &paeth_at_band, {}, 0, false, 1},
        {"a chunk this reader doesn't know", &sub, with([](layout& l) { l.unknown_chunk = true; }),
         0, false, 1},
        {"a chunk between the image data", &sub, with([](layout& l) { l.chunk_between = true; }), 0,
         false, 0},
        {"the stream's end in a middle band", &sub, with([](layout& l) { l.final_in_band = 3; }), 0,
         false, -1},
        {"a band holding a row too many", &sub, with([](layout& l) { l.extra_row_band = 4; }), 0,
         false, -1},
        {"a wrong Adler-32", &sub, with([](layout& l) { l.bad_adler = true; }), 0, false, -1},
        {"a broken chunk checksum", &sub, with([](layout& l) { l.bad_crc_band = 3; }), 0, false, 0},
        {"cut in the last band", &sub, with([](layout& l) { l.cut = 30; }), 0, false, 0},
    };
    const std::string dir = make_temp_dir();
    for (const row& r : rows) {
        const test_image t = make_image(*r.filters, r.period);
        const bytes file = banded_png(t, r.l);
        const bytes plain = banded_png(t, r.l, "vlXN");
        for (const int threads : {1, 3}) {
            const read_result ours = read_png(dir + "/a.png", file, threads, "FILE");
            EXPECT_EQ(taken_by_bands(dir + "/a.png", threads), r.taken) << r.name;
            const read_result libpng = read_png(dir + "/b.png", plain, threads, "FILE");
            EXPECT_TRUE(ours == libpng) << r.name << ": " << ours.error << " / " << libpng.error;
            if (r.valid >= 0) {
                EXPECT_EQ(ours.ok, r.valid == 1) << r.name << ": " << ours.error;
            }
            if (r.valid == 1) {
                EXPECT_TRUE(ours.samples == t.samples) << r.name;
            }
        }
    }
}
