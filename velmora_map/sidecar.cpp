#include "sidecar.h"

#include "json_text.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace
{

std::string optional_number(const std::optional<double>& v)
{
    return v ? json_number(*v) : "null";
}

std::string text_or_null(const std::string& s)
{
    return s.empty() ? "null" : json_string(s);
}

}  // namespace

json_members sidecar_members(const map_record& r)
{
    const map_options& o = *r.opt;
    const map_geometry& g = *r.geometry;
    json_members m;
    m.emplace_back("planet", g.planet ? json_string(g.planet->key) : "null");
    m.emplace_back("time_utc", text_or_null(g.time_utc));
    m.emplace_back("time_source", g.time_utc.empty() ? "null" : json_string(g.time_source));
    m.emplace_back("system", text_or_null(g.system));
    m.emplace_back("cm", json_number(g.cm));
    m.emplace_back("b0", json_number(g.b0));
    m.emplace_back("p", optional_number(g.p));
    m.emplace_back("pa", json_number(g.pa));
    m.emplace_back("north", json_number(o.north));
    m.emplace_back("flip", o.flip ? "true" : "false");
    m.emplace_back("gpp", json_number(r.gpp));
    m.emplace_back("projection", json_string(layout_name(o.projection)));
    m.emplace_back("min_lat",
                   o.projection == map_layout::equatorial ? "null" : json_number(o.min_lat));
    m.emplace_back("delta", json_number(o.delta));
    m.emplace_back("beta", json_number(o.beta));
    json_members disk;
    disk.emplace_back("x", json_number(r.disk.x));
    disk.emplace_back("y", json_number(r.disk.y));
    disk.emplace_back("ra", json_number(r.disk.ra));
    disk.emplace_back("rp", json_number(r.disk.rp));
    disk.emplace_back("fitted", r.disk.fitted ? "true" : "false");
    disk.emplace_back("rms", optional_number(r.disk.rms));
    m.emplace_back("disk", json_object(disk));
    if (g.sun) {
        const json_members sun = {{"lon", json_number(g.sun->lon)},
                                  {"lat", json_number(g.sun->lat)}};
        m.emplace_back("sun", json_object(sun));
    }
    m.emplace_back("width", std::to_string(r.width));
    m.emplace_back("height", std::to_string(r.height));
    m.emplace_back("depth", std::to_string(r.depth));
    m.emplace_back("image", json_string(o.imgfile));
    m.emplace_back("version", json_string("velmora_map " VELMORA_VERSION));
    return m;
}
