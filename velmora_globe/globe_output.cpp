#include "globe_output.h"

#include <cstdio>

#include "map_metadata.h"
#include "png_write.h"
#include "ppm_write.h"
#include "replace_file.h"
#include "rgb_image.h"

namespace
{

// The length of the integer conversion starting at text[i] == '%' (flags,
// width, precision, then d or i); 0 when it is none.
size_t integer_field(const std::string& text, size_t i)
{
    size_t j = i + 1;
    while (j < text.size() && std::string_view("-+ 0").find(text[j]) != std::string_view::npos) j++;
    for (int digits = 0; j < text.size() && text[j] >= '0' && text[j] <= '9'; j++)
        if (++digits > 3) return 0;
    if (j < text.size() && text[j] == '.') {
        j++;
        for (int digits = 0; j < text.size() && text[j] >= '0' && text[j] <= '9'; j++)
            if (++digits > 3) return 0;
    }
    if (j < text.size() && (text[j] == 'd' || text[j] == 'i')) return j + 1 - i;
    return 0;
}

}  // namespace

bool read_frame_pattern(const std::string& outfile, frame_pattern& out)
{
    out = frame_pattern{};
    bool found = false;
    for (size_t i = 0; i < outfile.size(); i++) {
        std::string& text = found ? out.after : out.before;
        if (outfile[i] != '%') {
            text += outfile[i];
            continue;
        }
        if (i + 1 < outfile.size() && outfile[i + 1] == '%') {
            text += '%';
            i++;
            continue;
        }
        const size_t n = integer_field(outfile, i);
        if (n == 0 || found) return false;
        out.field = outfile.substr(i, n);
        found = true;
        i += n - 1;
    }
    return found;
}

std::string frame_name(const frame_pattern& p, int k)
{
    char number[64];
    // The field was read as one integer conversion of bounded width.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(number, sizeof number, p.field.c_str(), k);
#pragma GCC diagnostic pop
    return p.before + number + p.after;
}

bool write_picture(const std::string& path, picture_format format, int width, int height, int depth,
                   const std::vector<uint16_t>& rgba, int threads, std::string& message)
{
    replace_status status;
    if (format == picture_format::png) {
        status = replace_file(path.c_str(), [&](std::FILE* f) {
            return write_png(f, width, height, depth, 4, rgba.data(), threads);
        });
    } else {
        const rgb_image img = make_rgb_image(width, height);
        if (!img) {
            message = "Memory allocation failed.\n";
            return false;
        }
        unsigned char* out = rgb_raster(img);
        const double max = depth == 16 ? 65535 : 255;
        const size_t n = static_cast<size_t>(width) * height;
        for (size_t p = 0; p < n; p++) {
            const double a = rgba[p * 4 + 3] / max;
            for (int c = 0; c < 3; c++)
                out[p * 3 + c] = static_cast<unsigned char>(rgba[p * 4 + c] / max * a * 255 + 0.5);
        }
        status = replace_file(path.c_str(), [&](std::FILE* f) { return write_ppm(f, img); });
    }
    message = replace_failure_message(status, path);
    return status == replace_status::ok;
}

json_members picture_members(const picture_record& r, const std::string& version)
{
    map_metadata m;
    m.planet = r.view.planet;
    m.system = r.view.system;
    m.latitude = r.latitude;
    m.flattening = r.flattening;
    frame_record f;
    f.view = r.view;
    m.frame = f;
    m.width = r.width;
    m.height = r.height;
    m.depth = r.depth;
    m.version = version;
    if (r.law.kind != law_kind::none) {
        photometry_record p;
        p.law = r.law.kind;
        p.beta = r.law.beta;
        for (int c = 0; c < 3; c++) p.k[c] = r.law.k[c];
        m.photometry = p;
    }
    // A picture is no map: no grid of its own, no frame it was made from.
    const std::string map_only[] = {"gpp",   "projection", "min_lat", "flip",
                                    "delta", "beta",       "disk",    "image"};
    json_members out;
    for (auto& member : metadata_members(m)) {
        bool drop = false;
        for (const std::string& key : map_only) drop = drop || member.first == key;
        if (drop) continue;
        if (member.first == "width") {
            out.emplace_back("disk", json_object({{"x", json_number(r.disk.x)},
                                                  {"y", json_number(r.disk.y)},
                                                  {"ra", json_number(r.disk.ra)},
                                                  {"rp", json_number(r.disk.rp)}}));
        }
        if (member.first == "version") {
            out.emplace_back("beta", json_number(r.beta));
            out.emplace_back("grid", r.grid > 0 ? json_number(r.grid) : "null");
            std::vector<std::string> names;
            for (const std::string& path : r.maps) names.push_back(json_string(path));
            out.emplace_back("maps", json_array(names));
        }
        out.push_back(std::move(member));
    }
    return out;
}
