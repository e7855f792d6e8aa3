#include "map_inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cli.h"
#include "map_files.h"
#include "planet_constants.h"
#include "read_map_image.h"

namespace
{

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A map is read more than once (its header, its hash, its pixels): a pipe
// or a device can't be.
bool is_other_than_file(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool fail(std::string& error, const std::string& text)
{
    error = text + "\n";
    return false;
}

// Splits MAP:CM:B0. False (with the error) when there is a colon suffix that
// is not two numbers in range; true otherwise, `explicit_view` telling
// whether CM and B0 were given.
bool split_argument(const std::string& arg, map_input& out, bool& explicit_view, std::string& error)
{
    explicit_view = false;
    out.path = arg;
    if (exists(arg)) return true;
    const size_t last = arg.rfind(':');
    if (last == std::string::npos) return true;
    const size_t middle = last == 0 ? std::string::npos : arg.rfind(':', last - 1);
    if (middle == std::string::npos)
        return fail(error, "Map argument " + arg + ": CM and B0 must follow as MAP:CM:B0.");
    const std::string cm_text = arg.substr(middle + 1, last - middle - 1);
    const std::string b0_text = arg.substr(last + 1);
    double cm, b0;
    if (!parse_number(cm_text.c_str(), cm) || !parse_number(b0_text.c_str(), b0))
        return fail(error, "Map argument " + arg + ": CM and B0 must be two numbers.");
    if (!(cm >= 0 && cm <= 360))
        return fail(error, "Map argument " + arg + ": CM must be in range 0...360.");
    if (!(b0 >= -90 && b0 <= 90))
        return fail(error, "Map argument " + arg + ": B0 must be in range -90...+90.");
    out.path = arg.substr(0, middle);
    out.cm = cm;
    out.b0 = b0;
    explicit_view = true;
    return true;
}

// The map's record (its own, or its sidecar's) into `out`.
bool read_record(const std::string& path, const map_image_info& info, map_input& out,
                 bool explicit_view, std::string& error)
{
    map_record r;
    switch (read_map_record(path, info, r, error)) {
        case record_read::failed:
            return false;
        case record_read::none:
            if (explicit_view) return true;
            return fail(error, "Map " + path + " has no sidecar " + path + ".json" +
                                   ": give its CM and B0 as " + path + ":CM:B0.");
        case record_read::found:
            break;
    }
    // Where the record came from, and what the sidecar's trouble was.
    const std::string source =
        r.embedded ? "The record in map " + path : "Sidecar " + path + ".json";
    const map_metadata& m = r.meta;
    if (!m.frame) return fail(error, source + ": cm missing or out of range 0...360.");
    if (!(m.gpp > 0)) return fail(error, source + ": gpp missing or not positive.");
    if (r.embedded && r.sidecar_found && !r.sidecar_agrees)
        out.note = "Note: sidecar " + path + ".json" + r.sidecar_problem + ": the record in " +
                   path + " itself is used.";
    out.gpp = m.gpp;
    out.projection = m.layout;
    out.planet = m.planet;
    out.system = m.system;
    out.latitude = m.latitude;
    if (m.flattening) {
        out.flattening = *m.flattening;
    } else if (const ephem::planet_constants* p = ephem::find_planet(m.planet)) {
        out.flattening = planet_flattening(*p);
    }
    if (!explicit_view) {
        out.cm = m.frame->view.cm;
        out.b0 = m.frame->view.b0;
    }
    out.sun = m.frame->view.sun;
    out.disk_radius = std::min(m.frame->disk.ra, m.frame->disk.rp);
    out.seeing = m.frame->seeing;
    if (m.photometry) {
        const photometry_record& p = *m.photometry;
        out.applied.kind = p.law;
        out.applied.beta = p.beta;
        for (int c = 0; c < 3; c++) out.applied.k[c] = p.k[c];
    } else if (m.frame->beta > 0) {
        out.applied.kind = law_kind::linear;
        out.applied.beta = m.frame->beta;
    }
    out.sidecar = !r.embedded;
    out.embedded = r.embedded;
    return true;
}

// FNV-1a over the file's bytes, then over CM and B0.
bool content_hash(const std::string& path, double cm, double b0, uint64_t& hash)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    uint64_t h = 1469598103934665603ULL;
    constexpr uint64_t prime = 1099511628211ULL;
    std::vector<unsigned char> buf(1 << 16);
    size_t got;
    while ((got = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
        size_t i = 0;
        for (; i + 8 <= got; i += 8) {
            uint64_t word;
            std::memcpy(&word, buf.data() + i, 8);
            h = (h ^ word) * prime;
        }
        for (; i < got; i++) h = (h ^ buf[i]) * prime;
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    for (const double v : {cm, b0}) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        h = (h ^ bits) * prime;
    }
    hash = h;
    return ok;
}

std::string size_text(int w, int h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

}  // namespace

bool describe_map(const std::string& argument, int index, map_input& out, std::string& error)
{
    out = map_input{};
    out.argument = argument;
    out.index = index;
    bool explicit_view;
    if (!split_argument(argument, out, explicit_view, error)) return false;

    if (is_other_than_file(out.path))
        return fail(error, "Map " + out.path + " is not a regular file.");
    map_image_info info;
    if (!read_map_info(out.path.c_str(), info, error)) return false;
    out.width = info.width;
    out.height = info.height;
    out.depth = info.depth;

    if (!read_record(out.path, info, out, explicit_view, error)) return false;
    if (!content_hash(out.path, out.cm, out.b0, out.key))
        return fail(error, "Cannot read map " + out.path + ".");
    return true;
}

bool common_grid(const std::vector<map_input>& maps, map_grid& grid, std::string& error)
{
    if (maps.empty()) return fail(error, "No input maps.");
    const map_input& first = maps[0];
    const map_input* scaled = nullptr;  // first map that tells its scale
    const map_input* planet = nullptr;  // ... its planet
    const map_input* system = nullptr;  // ... its longitude system
    for (const map_input& m : maps) {
        if (m.width != first.width || m.height != first.height)
            return fail(error, "Map " + m.path + " is " + size_text(m.width, m.height) + ", not " +
                                   size_text(first.width, first.height) + " like " + first.path +
                                   ".");
        if (m.latitude != first.latitude)
            return fail(error, "Map " + m.path + " is in " + latitude_name(m.latitude) +
                                   " latitude, not " + latitude_name(first.latitude) + " like " +
                                   first.path + ".");
        if (m.projection != first.projection)
            return fail(error, "Map " + m.path + " is " + layout_name(m.projection) + ", not " +
                                   layout_name(first.projection) + " like " + first.path + ".");
        if (m.gpp > 0) {
            if (scaled == nullptr) {
                scaled = &m;
            } else if (std::fabs(m.gpp - scaled->gpp) > 1e-9 * scaled->gpp) {
                return fail(
                    error, "Map " + m.path + " has another scale (gpp) than " + scaled->path + ".");
            }
        }
        if (!m.planet.empty()) {
            if (planet == nullptr) {
                planet = &m;
            } else if (m.planet != planet->planet) {
                return fail(error, "Map " + m.path + " shows " + m.planet + ", not " +
                                       planet->planet + " like " + planet->path + ".");
            }
        }
        if (!m.system.empty()) {
            if (system == nullptr) {
                system = &m;
            } else if (m.system != system->system) {
                return fail(error, "Map " + m.path + " is in longitude system " + m.system +
                                       ", not " + system->system + " like " + system->path + ".");
            }
        }
    }
    grid.width = first.width;
    grid.height = first.height;
    grid.layout = first.projection;
    grid.gpp = scaled != nullptr ? scaled->gpp : 360.0 / first.width;
    if (grid.layout != map_layout::equatorial && grid.width != grid.height)
        return fail(error, "Map " + first.path + " is a polar map but not square.");
    return true;
}

std::vector<int> combination_order(const std::vector<map_input>& maps)
{
    std::vector<int> order(maps.size());
    for (size_t k = 0; k < maps.size(); k++) order[k] = static_cast<int>(k);
    std::stable_sort(order.begin(), order.end(),
                     [&maps](int a, int b) { return maps[a].key < maps[b].key; });
    return order;
}
