#include "map_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "file_extension.h"
#include "map_record_text.h"
#include "parallel_rows.h"
#include "png_write.h"
#include "ppm_write.h"
#include "read_small_file.h"

namespace
{

// FNV-1a, 64 bits, over the bytes and then over 8-byte words: every change
// of one byte or word changes the hash (each step is one-to-one).
constexpr uint64_t fnv_offset = 1469598103934665603ULL;
constexpr uint64_t fnv_prime = 1099511628211ULL;

uint64_t hash_bytes(uint64_t h, const unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * fnv_prime;
    return h;
}

uint64_t hash_word(uint64_t h, uint64_t w)
{
    return (h ^ w) * fnv_prime;
}

// The samples of rows [first, end), four 16-bit samples a word (bytes
// taken as the 16-bit values they stand for).
template <class Sample>
uint64_t hash_rows(const map_pixels& p, const Sample* samples, int first, int end)
{
    const size_t row = static_cast<size_t>(p.width) * static_cast<size_t>(p.channels);
    const Sample* s = samples + static_cast<size_t>(first) * row;
    const size_t n = static_cast<size_t>(end - first) * row;
    uint64_t h = fnv_offset;
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        h = hash_word(h, static_cast<uint64_t>(s[i]) | static_cast<uint64_t>(s[i + 1]) << 16 |
                             static_cast<uint64_t>(s[i + 2]) << 32 |
                             static_cast<uint64_t>(s[i + 3]) << 48);
    for (; i < n; i++) h = hash_word(h, s[i]);
    return h;
}

std::string hex16(uint64_t v)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The JSON text in printable ASCII: every character past it as \u escapes
// (a pair for those beyond U+FFFF). The text is valid UTF-8 (json_string
// writes it so), and such characters stand only inside strings.
std::string ascii_json(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            i++;
            continue;
        }
        const int length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
        uint32_t cp = c & (length == 4 ? 0x07 : length == 3 ? 0x0f : 0x1f);
        for (int k = 1; k < length && i + k < text.size(); k++)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        i += static_cast<size_t>(length);
        char esc[16];
        if (cp >= 0x10000) {
            cp -= 0x10000;
            std::snprintf(esc, sizeof esc, "\\u%04x\\u%04x", 0xd800 + (cp >> 10),
                          0xdc00 + (cp & 0x3ff));
        } else {
            std::snprintf(esc, sizeof esc, "\\u%04x", cp);
        }
        out += esc;
    }
    return out;
}

bool fail(std::string& message, const std::string& text)
{
    message = text + "\n";
    return false;
}

std::string size_text(int w, int h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

// The record's text: parsed, or why not (as it follows the source's name).
bool parse_record(const std::string& text, map_metadata& m, std::string& why)
{
    return parse_map_metadata(text, m, why);
}

// The sidecar's text; false with why, as it follows the sidecar's name.
bool read_sidecar_text(const std::string& path, std::string& text, std::string& why)
{
    switch (read_small_file(path.c_str(), max_record_bytes, text)) {
        case small_file_status::ok:
            return true;
        case small_file_status::not_regular:
            why = " is not a regular file";
            return false;
        case small_file_status::too_large:
            why = " is larger than " + std::to_string(max_record_bytes) + " bytes";
            return false;
        default:
            why = " can't be read";
            return false;
    }
}

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::optional<map_file_format> map_format_of(const std::string& path)
{
    const std::string e = lower_extension(path);
    if (e == "png") return map_file_format::png;
    if (e == "ppm") return map_file_format::ppm;
    return std::nullopt;
}

std::string run_id_of(const std::string& record_text, const map_pixels& p, int threads)
{
    uint64_t h = hash_bytes(fnv_offset, reinterpret_cast<const unsigned char*>(record_text.data()),
                            record_text.size());
    for (const int v : {p.width, p.height, p.depth, p.channels})
        h = hash_word(h, static_cast<uint64_t>(static_cast<uint32_t>(v)));
    // Bands of rows fixed by the map's size, hashed on any number of
    // threads and joined in their order.
    const size_t row_samples = static_cast<size_t>(p.width) * static_cast<size_t>(p.channels);
    const int band_rows =
        row_samples == 0 ? 1
                         : static_cast<int>(std::max<size_t>(1, (size_t{1} << 19) / row_samples));
    std::vector<uint64_t> bands(static_cast<size_t>(band_count(p.height, band_rows)));
    if (p.samples != nullptr || p.bytes != nullptr)
        parallel_rows(p.height, band_rows, threads, [&](int first, int end) {
            bands[static_cast<size_t>(first / band_rows)] =
                p.bytes != nullptr ? hash_rows(p, p.bytes, first, end)
                                   : hash_rows(p, p.samples, first, end);
        });
    for (const uint64_t b : bands) h = hash_word(h, b);
    return hex16(h);
}

bool write_map_files(const std::string& path, map_file_format format, const map_pixels& pixels,
                     json_members& record, int threads, std::string& message,
                     std::span<const file_output> extra, json_members* sidecar_record)
{
    const json_members* given[] = {&record, sidecar_record};
    for (const json_members* r : given)
        if (r != nullptr)
            for (const auto& [key, value] : *r)
                if (key == "run_id")
                    return fail(message, "The record of " + path + " has a run id already.");
    const std::string id = run_id_of(json_object(record), pixels, threads);
    record.emplace_back("run_id", json_string(id));
    if (sidecar_record != nullptr) sidecar_record->emplace_back("run_id", json_string(id));
    const std::string text = json_object(record);
    const std::string sidecar = path + ".json";
    const std::string sidecar_text =
        (sidecar_record != nullptr ? json_object(*sidecar_record) : text) + "\n";

    std::vector<file_output> files;
    if (format == map_file_format::png) {
        const png_text_chunk chunk[] = {{record_png_keyword, text}};
        files.push_back({path, [&pixels, threads, chunk](std::FILE* f) {
                             return pixels.bytes != nullptr
                                        ? write_png(f, pixels.width, pixels.height, pixels.channels,
                                                    pixels.bytes, threads, chunk)
                                        : write_png(f, pixels.width, pixels.height, pixels.depth,
                                                    pixels.channels, pixels.samples, threads,
                                                    chunk);
                         }});
    } else {
        const std::string comment[] = {record_netpbm_comment + text};
        files.push_back({path, [&pixels, comment](std::FILE* f) {
                             return pixels.bytes != nullptr
                                        ? write_netpbm(f, pixels.width, pixels.height,
                                                       pixels.channels, pixels.bytes, comment)
                                        : write_netpbm(f, pixels.width, pixels.height, pixels.depth,
                                                       pixels.channels, pixels.samples, comment);
                         }});
    }
    files.push_back({sidecar, [&sidecar_text](std::FILE* f) {
                         return std::fwrite(sidecar_text.data(), 1, sidecar_text.size(), f) ==
                                sidecar_text.size();
                     }});
    files.insert(files.end(), extra.begin(), extra.end());
    const replace_outcome out = replace_files(files);
    message = replace_failure_message(out, files);
    return out.status == replace_status::ok;
}

bool write_map_files_as_filled(const std::string& path, map_file_format format,
                               const map_pixels& pixels, const map_fill& fill, json_members& record,
                               int threads, std::string& message)
{
    message.clear();
    if (format == map_file_format::png || pixels.depth != 8 || pixels.bytes == nullptr) {
        if (!fill({})) return false;
        return write_map_files(path, format, pixels, record, threads, message);
    }
    for (const auto& member : record)
        if (member.first == "run_id")
            return fail(message, "The record of " + path + " has a run id already.");
    // The record as hashed, and as written with a stand-in for the id.
    const std::string hashed = json_object(record);
    const std::string standin_id(16, '0');
    json_members with_id = record;
    with_id.emplace_back("run_id", json_string(standin_id));
    std::string text = json_object(with_id);
    const size_t id_at = text.rfind(json_string(standin_id)) + 1;
    std::string id, sidecar_text;
    auto sign = [&] {
        id = run_id_of(hashed, pixels, threads);
        text.replace(id_at, id.size(), id);
        sidecar_text = text + "\n";
    };
    bool abandoned = false;
    auto rows = [&pixels](std::FILE* f, int first, int end) {
        return write_netpbm_rows(f, pixels.width, pixels.channels, pixels.bytes, first, end);
    };

    const std::vector<file_output> files = {
        {path,
         [&](std::FILE* f) {
             const long start = std::ftell(f);
             if (start < 0) {
                 // A pipe: the whole map first, then the file with its id.
                 if (!fill({})) {
                     abandoned = true;
                     return false;
                 }
                 sign();
                 const std::string comment[] = {record_netpbm_comment + text};
                 return write_netpbm(f, pixels.width, pixels.height, pixels.channels, pixels.bytes,
                                     comment);
             }
             const std::string comment[] = {record_netpbm_comment + text};
             std::string header;
             if (!netpbm_header(pixels.width, pixels.height, 8, pixels.channels, comment, header))
                 return false;
             const long id_offset = start + static_cast<long>(header.find(text) + id_at);
             bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
             int written = 0;
             long flushed = 0;  // bytes handed to the disk's writeback so far
             const bool filled = fill([&](int first, int end) {
                 ok = ok && rows(f, first, end);
                 written = end;
                 // The disk starts on the rows while later ones are made,
                 // so that the flush at the end waits for little.
                 const long at = std::ftell(f);
                 if (ok && at > flushed + (long{4} << 20)) {
                     sync_file_range(fileno(f), flushed, at - flushed, SYNC_FILE_RANGE_WRITE);
                     flushed = at;
                 }
             });
             if (!filled) {
                 abandoned = true;
                 return false;
             }
             ok = ok && rows(f, written, pixels.height);
             sign();
             return ok && std::fseek(f, id_offset, SEEK_SET) == 0 &&
                    std::fwrite(id.data(), 1, id.size(), f) == id.size() &&
                    std::fseek(f, 0, SEEK_END) == 0 && std::fflush(f) == 0;
         }},
        {path + ".json", [&](std::FILE* f) {
             return std::fwrite(sidecar_text.data(), 1, sidecar_text.size(), f) ==
                    sidecar_text.size();
         }}};
    const replace_outcome out = replace_files(files);
    if (abandoned) return false;
    message = replace_failure_message(out, files);
    if (out.status != replace_status::ok) return false;
    record.emplace_back("run_id", json_string(id));
    return true;
}

fits_keyword record_fits_keyword_of(const std::string& record_text)
{
    return {record_fits_keyword, ascii_json(record_text), "the map's record (JSON)"};
}

bool record_fits_map(const map_metadata& m, int width, int height, std::string& why)
{
    if ((m.width > 0 && m.width != width) || (m.height > 0 && m.height != height)) {
        why = " describes a map of " + size_text(m.width, m.height) + ", not " +
              size_text(width, height);
        return false;
    }
    if (!(m.gpp > 0)) return true;
    char scale[64];
    std::snprintf(scale, sizeof scale, ": gpp %.10g", m.gpp);
    // A scale no map of a readable size has, before it becomes a number of
    // pixels (which it would overflow).
    if (!(360 / m.gpp < (1 << 30))) {
        why = std::string(scale) + " is no map's scale";
        return false;
    }
    if (m.layout == map_layout::equatorial) {
        const int w = equatorial_map_width(m.gpp), h = equatorial_map_height(m.gpp);
        if (w == width && h == height) return true;
        why = std::string(scale) + " makes a map of " + size_text(w, h) + ", not " +
              size_text(width, height);
        return false;
    }
    // A polar map: square, its side the latitude range at that scale (at
    // most from pole to pole when the record does not give its limit).
    const int side = 2 * polar_half_size(m.min_lat ? *m.min_lat : 0, m.gpp);
    if (width == height && (m.min_lat ? width == side : width <= side && width % 2 == 0))
        return true;
    why = std::string(scale) + (m.min_lat ? " and min_lat makes" : " makes at most") +
          " a polar map of " + size_text(side, side) + ", not " + size_text(width, height);
    return false;
}

record_read read_map_record(const std::string& path, const map_image_info& info, map_record& out,
                            std::string& message)
{
    out = map_record{};
    const std::string sidecar = path + ".json";
    out.sidecar_found = exists(sidecar);

    std::string own, why;
    switch (read_map_record_text(path.c_str(), own)) {
        case record_text_status::found:
            out.embedded = true;
            break;
        case record_text_status::too_large:
            fail(message, "Map " + path + " holds a record larger than " +
                              std::to_string(max_record_bytes) + " bytes.");
            return record_read::failed;
        case record_text_status::not_regular:
            fail(message, "Map " + path + " is not a regular file.");
            return record_read::failed;
        case record_text_status::unreadable:
            fail(message, "Map " + path + " can't be read where its record would be.");
            return record_read::failed;
        case record_text_status::absent:
            break;
    }

    if (out.embedded) {
        if (!parse_record(own, out.meta, why)) {
            fail(message, "The record in map " + path + why + ".");
            return record_read::failed;
        }
        if (!record_fits_map(out.meta, info.width, info.height, why)) {
            fail(message, "The record in map " + path + why + ".");
            return record_read::failed;
        }
        if (out.sidecar_found) {
            std::string text;
            map_metadata side;
            if (!read_sidecar_text(sidecar, text, out.sidecar_problem)) {
            } else if (!parse_record(text, side, why)) {
                out.sidecar_problem = why;
            } else if (side.run_id != out.meta.run_id) {
                out.sidecar_problem = " is another run's (run id " +
                                      (side.run_id.empty() ? "none" : side.run_id) +
                                      ", the map's is " + out.meta.run_id + ")";
            } else {
                out.sidecar_agrees = true;
            }
        }
        return record_read::found;
    }

    if (!out.sidecar_found) return record_read::none;
    std::string text;
    if (!read_sidecar_text(sidecar, text, why)) {
        fail(message, (why == " can't be read" ? "Cannot read sidecar " + sidecar
                                               : "Sidecar " + sidecar + why) +
                          ".");
        return record_read::failed;
    }
    if (!parse_record(text, out.meta, why) ||
        !record_fits_map(out.meta, info.width, info.height, why)) {
        fail(message, "Sidecar " + sidecar + why + ".");
        return record_read::failed;
    }
    return record_read::found;
}
