#include "globe_maps.h"

#include <sys/stat.h>

#include "angles.h"
#include "map_files.h"
#include "planet_constants.h"
#include "spheroid.h"

namespace
{

bool fail(std::string& error, const std::string& text)
{
    error = text + "\n";
    return false;
}

std::string size_text(int w, int h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

// The record and grid of one map from its header and sidecar.
bool describe(const std::string& path, globe_map& m, std::string& error)
{
    m.path = path;
    map_image_info info;
    if (!read_map_info(path.c_str(), info, error)) return false;
    const std::string sidecar = path + ".json";
    // The map's own record, else its sidecar's (maps/map_files.h).
    map_record own;
    const record_read read = read_map_record(path, info, own, error);
    if (read == record_read::failed) return false;
    m.sidecar = read == record_read::found;
    if (m.sidecar) {
        m.record = own.meta;
        if (!(m.record.gpp > 0))
            return fail(error, (own.embedded ? "The record in map " + path : "Sidecar " + sidecar) +
                                   ": gpp missing or not positive.");
    } else {
        m.record.layout = map_layout::equatorial;
        m.record.gpp = 360.0 / info.width;
        m.record.latitude = latitude_kind::graphic;
    }
    m.record.width = info.width;
    m.record.height = info.height;
    m.record.depth = info.depth;
    m.grid = {info.width, info.height, m.record.layout, m.record.gpp};
    if (m.grid.layout == map_layout::equatorial) {
        // A scale no map of a readable size has is refused before it is
        // turned into a number of columns.
        if (!(360 / m.grid.gpp < 1 << 30))
            return fail(error, "Sidecar " + sidecar + ": gpp " + json_number(m.grid.gpp) +
                                   " is no map's scale.");
        const int w = equatorial_map_width(m.grid.gpp), h = equatorial_map_height(m.grid.gpp);
        if (w != info.width || h != info.height)
            return fail(error, "Map " + path + " is " + size_text(info.width, info.height) +
                                   ", not the " + size_text(w, h) +
                                   " of an equatorial map at its scale.");
    } else if (info.width != info.height) {
        return fail(error, "Map " + path + " is a polar map but not square.");
    }
    return true;
}

// The first map's value of a property and the map that gave it; later maps
// must agree.
struct first_told {
    const globe_map* map = nullptr;
    std::string value;
};

bool agrees(first_told& first, const globe_map& m, const std::string& value, const char* what,
            std::string& error)
{
    if (value.empty()) return true;
    if (first.map == nullptr) {
        first = {&m, value};
        return true;
    }
    if (value == first.value) return true;
    return fail(error, "Map " + m.path + " is of " + what + " " + value + ", not " + first.value +
                           " like " + first.map->path + ".");
}

}  // namespace

bool read_globe_maps(const std::vector<std::string>& paths, globe_maps& out, std::string& error)
{
    out = globe_maps{};
    out.maps.resize(paths.size());
    first_told planet, system, latitude;
    for (size_t k = 0; k < paths.size(); k++) {
        globe_map& m = out.maps[k];
        if (!describe(paths[k], m, error)) return false;
        if (!agrees(planet, m, m.record.planet, "planet", error) ||
            !agrees(system, m, m.record.system, "longitude system", error) ||
            !agrees(latitude, m, latitude_name(m.record.latitude), "latitude", error))
            return false;
        if (!out.flattening && m.record.flattening) out.flattening = m.record.flattening;
        if (m.record.depth == 16) out.depth = 16;
    }
    out.planet = planet.value;
    out.system = system.value;
    out.latitude = out.maps.empty() ? latitude_kind::graphic : out.maps[0].record.latitude;
    for (globe_map& m : out.maps)
        if (!read_map_image(m.path.c_str(), m.pixels, error)) return false;
    return true;
}

void prepare_globe_maps(globe_maps& maps, const std::string& planet, double body_flattening)
{
    for (globe_map& m : maps.maps) {
        const std::string& name = m.record.planet.empty() ? planet : m.record.planet;
        const ephem::planet_constants* p = name.empty() ? nullptr : ephem::find_planet(name);
        m.flattening = m.record.flattening ? *m.record.flattening
                       : p != nullptr      ? planet_flattening(*p)
                                           : body_flattening;
        m.reader = make_map_reader(m.pixels, m.grid);
        const frame_record* f = m.record.frame ? &*m.record.frame : nullptr;
        m.through_frame = m.record.latitude == latitude_kind::classic && f != nullptr &&
                          f->disk.ra > 0 && f->disk.rp > 0;
        if (m.through_frame) {
            const frame_disk disk{f->disk.x, f->disk.y, f->disk.ra, f->disk.rp};
            // A frame of no known body: the spheroid its outline implies.
            if (!m.record.flattening && p == nullptr)
                m.flattening =
                    flattening_from_ratio(disk.rp / disk.ra, f->view.b0).value_or(m.flattening);
            body_model spheroid;
            spheroid.flattening = m.flattening;
            body_model stretched;
            stretched.shape = body_shape::stretched_sphere;
            m.frame_spheroid = make_navigation(disk, f->view, spheroid);
            m.frame_classic = make_navigation(disk, f->view, stretched);
        }
    }
}

bool globe_colour(const globe_maps& maps, const surface_point& s, double rgb[3])
{
    for (const globe_map& m : maps.maps) {
        double lon = s.lon, lat = s.lat;
        switch (m.record.latitude) {
            case latitude_kind::graphic:
                break;
            case latitude_kind::centric:
                lat = centric_from_graphic(s.lat * deg, m.flattening) / deg;
                break;
            case latitude_kind::classic:
                if (m.through_frame) {
                    double x, y;
                    surface_point on_frame;
                    if (!planet_to_frame(m.frame_spheroid, s.lon, s.lat, x, y, on_frame)) continue;
                    if (!frame_to_planet(m.frame_classic, x, y, on_frame)) continue;
                    lon = on_frame.lon;
                    lat = on_frame.lat;
                } else {
                    lat = parametric_from_graphic(s.lat * deg, m.flattening) / deg;
                }
                break;
        }
        if (sample_map(m.reader, lon, lat, rgb)) return true;
    }
    return false;
}
