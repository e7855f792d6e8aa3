#include "map_source.h"

#include <sys/stat.h>

#include <cmath>

#include "angles.h"
#include "geometry.h"
#include "map_files.h"
#include "planet_constants.h"
#include "read_map_image.h"
#include "spheroid.h"

namespace
{

bool fail(std::string& message, const std::string& text)
{
    message = text + "\n";
    return false;
}

std::string size_text(int w, int h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

}  // namespace

bool open_map_source(const std::string& map, map_source& out, std::string& message)
{
    out = map_source{};
    out.path = map;
    const std::string sidecar = map + ".json";
    map_image_info info;
    if (!read_map_info(map.c_str(), info, message)) {
        struct stat st;
        if (::stat(sidecar.c_str(), &st) != 0)
            return fail(message, "Map " + map + " has no sidecar " + sidecar +
                                     ": its record is needed to measure it.");
        return false;
    }
    // The map's own record, else its sidecar's (maps/map_files.h).
    map_record own;
    switch (read_map_record(map, info, own, message)) {
        case record_read::failed:
            return false;
        case record_read::none:
            return fail(message, "Map " + map + " has no sidecar " + sidecar +
                                     ": its record is needed to measure it.");
        case record_read::found:
            break;
    }
    out.record = own.meta;
    const map_metadata& m = out.record;
    if (info.width != m.width || info.height != m.height)
        return fail(message, "Map " + map + " is " + size_text(info.width, info.height) +
                                 ", its sidecar says " + size_text(m.width, m.height) + ".");
    double gpp = m.gpp;
    if (!(gpp > 0) && m.layout == map_layout::equatorial && m.width > 0) gpp = 360.0 / m.width;
    if (!(gpp > 0)) return fail(message, "Sidecar " + sidecar + ": gpp missing or not positive.");
    out.grid = {m.width, m.height, m.layout, gpp};

    if (m.frame) {
        measure_geometry g;
        record_geometry(m, g);
        out.frame = g;
    }
    for (int k = 0; k < system_count; k++) {
        if (out.frame) {
            out.system_offset[k] = out.frame->system_offset[k];
        } else if (m.system == system_names[k]) {
            out.system_offset[k] = 0;  // a mosaic knows its own system alone
        }
    }
    if (m.flattening) {
        out.flattening = *m.flattening;
    } else if (const ephem::planet_constants* planet = ephem::find_planet(m.planet)) {
        out.flattening = planet_flattening(*planet);
    } else if (out.frame) {
        out.flattening = out.frame->nav.body.flattening;
    }
    return true;
}

void set_frame_size(map_source& s, int width, int height)
{
    if (!s.frame) return;
    s.frame->width = width;
    s.frame->height = height;
}

bool measure_map_pixel(const map_source& s, double x, double y, point_measure& m,
                       frame_position* where)
{
    const map_grid& grid = s.grid;
    double lon = 0, lat = 0;
    const bool on_map = x >= -0.5 && x <= grid.width - 0.5 && y >= -0.5 && y <= grid.height - 0.5 &&
                        map_to_lonlat(grid, x, y, lon, lat);
    m = point_measure{};
    const double nan = std::nan("");
    m.lat_graphic = m.lat_centric = m.lat_classic = nan;
    m.emission = m.incidence = m.phase = m.local_time_h = nan;
    for (double& l : m.lon_system) l = nan;
    if (!on_map) {
        m.lon = nan;
        return false;
    }
    // The latitude the map's rows hold, and its other spelling on the spheroid.
    const double f = s.flattening;
    double lat_for_body = lat;
    switch (s.record.latitude) {
        case latitude_kind::graphic:
            m.lat_graphic = lat;
            m.lat_centric = centric_from_graphic(lat * deg, f) / deg;
            break;
        case latitude_kind::centric:
            m.lat_centric = lat;
            m.lat_graphic = lat_for_body = graphic_from_centric(lat * deg, f) / deg;
            break;
        case latitude_kind::classic:
            m.lat_classic = lat;
            break;
    }
    m.lon = lon;
    for (int k = 0; k < system_count; k++)
        if (s.system_offset[k]) m.lon_system[k] = longitude_0_360(lon + *s.system_offset[k]);
    if (!s.frame) return true;

    const measure_geometry& g = *s.frame;
    double fx = 0, fy = 0;
    surface_point sp;
    const bool visible = planet_to_frame(g.nav, lon, lat_for_body, fx, fy, sp);
    const point_measure seen = describe_point(g, sp);
    m.on_disk = visible;
    m.emission = seen.emission;
    m.incidence = seen.incidence;
    m.phase = seen.phase;
    m.local_time_h = seen.local_time_h;
    m.night = seen.night;
    m.ring_in_front = seen.ring_in_front;
    m.ring_shadow = seen.ring_shadow;
    if (where != nullptr && g.width > 0) {
        where->x = sky_x(g, fx);
        where->y = fy;
        where->visible = visible;
        where->in_frame = where->x >= -0.5 && where->x <= g.width - 0.5 && where->y >= -0.5 &&
                          where->y <= g.height - 0.5;
    }
    return true;
}
