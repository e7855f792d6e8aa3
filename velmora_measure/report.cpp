#include "report.h"

#include <cmath>
#include <cstdio>

#include "planet_constants.h"

namespace
{

std::string fixed(double v, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    // A value that rounds to zero is shown without a sign.
    if (text[0] == '-' && std::string(text + 1).find_first_not_of("0.") == std::string::npos)
        return text + 1;
    return text;
}

std::string json_text_or_null(const std::string& s)
{
    return s.empty() ? "null" : json_string(s);
}

std::string json_label(const point_request& p)
{
    return p.label ? json_string(*p.label) : "null";
}

// "412.5 310 GRS"
std::string point_head(const point_request& p)
{
    std::string t = json_number(p.x) + " " + json_number(p.y);
    if (p.label) t += " " + *p.label;
    return t;
}

// A system's name as it is printed: "System II"; none for a planet's one system.
std::string system_label(const std::string& system)
{
    return system.empty() ? "lon" : "System " + system;
}

// "System II 23.456, System I 45.123, System III 30.789"
std::string longitudes_text(const measure_geometry& g, const point_measure& m)
{
    std::string t = system_label(g.view.system) + " " + fixed(m.lon, 3);
    for (int k = 0; k < system_count; k++)
        if (std::isfinite(m.lon_system[k]) && g.view.system != system_names[k])
            t += ", System " + std::string(system_names[k]) + " " + fixed(m.lon_system[k], 3);
    return t;
}

std::string latitudes_text(const point_measure& m)
{
    if (std::isfinite(m.lat_classic)) return "lat " + fixed(m.lat_classic, 3) + " classic";
    return "lat " + fixed(m.lat_graphic, 3) + " graphic, " + fixed(m.lat_centric, 3) + " centric";
}

// "emission 34.56, incidence 40.12, phase 10.50; local time +1.23 h; on the night side"
std::string angles_text(const point_measure& m)
{
    std::string t = "emission " + fixed(m.emission, 2);
    if (std::isfinite(m.incidence)) t += ", incidence " + fixed(m.incidence, 2);
    if (std::isfinite(m.phase)) t += ", phase " + fixed(m.phase, 2);
    if (std::isfinite(m.local_time_h)) {
        char h[32];
        std::snprintf(h, sizeof h, "%+.2f", m.local_time_h);
        t += std::string("; local time ") + h + " h";
    }
    if (m.night) t += "; on the night side";
    if (m.ring_in_front) t += "; behind the rings";
    if (m.ring_shadow) t += "; in the rings' shadow";
    return t;
}

std::string planet_name(const std::string& key)
{
    const ephem::planet_constants* p = ephem::find_planet(key);
    return p ? std::string(p->name) : key;
}

void add_measure_members(json_members& j, const point_measure& m)
{
    j.emplace_back("lon", json_number(m.lon));
    j.emplace_back("lon_system_i", json_number(m.lon_system[0]));
    j.emplace_back("lon_system_ii", json_number(m.lon_system[1]));
    j.emplace_back("lon_system_iii", json_number(m.lon_system[2]));
    j.emplace_back("lat_graphic", json_number(m.lat_graphic));
    j.emplace_back("lat_centric", json_number(m.lat_centric));
    j.emplace_back("lat_classic", json_number(m.lat_classic));
}

void add_angle_members(json_members& j, const point_measure& m)
{
    j.emplace_back("emission", json_number(m.emission));
    j.emplace_back("incidence", json_number(m.incidence));
    j.emplace_back("phase", json_number(m.phase));
    j.emplace_back("local_time_h", json_number(m.local_time_h));
    j.emplace_back("ring_in_front", json_bool(m.ring_in_front));
    j.emplace_back("ring_shadow", json_bool(m.ring_shadow));
}

}  // namespace

std::string geometry_text(const measure_geometry& g)
{
    const observation& v = g.view;
    std::string t;
    if (!v.planet.empty()) t += planet_name(v.planet);
    if (!v.time_utc.empty()) t += ", " + v.time_utc + " (" + v.time_source + ")";
    if (!t.empty()) t += ": ";
    t += "CM " + (v.system.empty() ? "" : v.system + " ") + fixed(v.cm, 3);
    std::string others;
    for (int k = 0; k < system_count; k++)
        if (g.system_offset[k] && v.system != system_names[k])
            others += std::string(others.empty() ? "" : ", ") + system_names[k] + " " +
                      fixed(std::fmod(v.cm + *g.system_offset[k] + 720, 360.0), 3);
    if (!others.empty()) t += " (" + others + ")";
    t += ", B0 " + fixed(v.b0, 3) + ", pa " + fixed(v.pa, 3);
    t += "; disk " + fixed(g.disk.x, 2) + " " + fixed(g.disk.y, 2) + ", ra " + fixed(g.disk.ra, 2) +
         ", rp " + fixed(g.disk.rp, 2);
    if (g.disk_fitted) {
        t += " (fitted";
        if (g.disk_rms) t += ", rms " + fixed(*g.disk_rms, 3) + " px";
        t += ")";
    } else {
        t += " (given)";
    }
    if (g.flip) t += "; the frame is mirrored";
    return t;
}

std::string point_text(const measure_geometry& g, const point_request& p, const point_measure& m)
{
    if (!m.on_disk) return point_head(p) + ": off the disk";
    return point_head(p) + ": " + longitudes_text(g, m) + "; " + latitudes_text(m) + "; " +
           angles_text(m);
}

std::string map_point_text(const measure_geometry* g, const point_request& p,
                           const point_measure& m, bool on_map, const frame_position* f)
{
    if (!on_map) return point_head(p) + ": off the map";
    std::string t = point_head(p) + ": ";
    if (g != nullptr) {
        t += longitudes_text(*g, m);
    } else {
        t += "lon " + fixed(m.lon, 3);
    }
    t += "; " + latitudes_text(m);
    if (g == nullptr || !std::isfinite(m.emission)) return t;
    if (!(m.emission < 90)) return t + "; on the far side of the frame's planet";
    t += "; " + angles_text(m);
    if (f != nullptr) {
        t += "; frame " + fixed(f->x, 2) + " " + fixed(f->y, 2);
        if (!f->in_frame) t += " (outside the frame)";
    }
    return t;
}

json_members geometry_members(const measure_geometry& g)
{
    const observation& v = g.view;
    json_members j;
    j.emplace_back("planet", json_text_or_null(v.planet));
    j.emplace_back("system", json_text_or_null(v.system));
    j.emplace_back("time_utc", json_text_or_null(v.time_utc));
    j.emplace_back("cm", json_number(v.cm));
    j.emplace_back("b0", json_number(v.b0));
    j.emplace_back("pa", json_number(v.pa));
    j.emplace_back("flip", json_bool(g.flip));
    j.emplace_back("disk", json_object({{"x", json_number(g.disk.x)},
                                        {"y", json_number(g.disk.y)},
                                        {"ra", json_number(g.disk.ra)},
                                        {"rp", json_number(g.disk.rp)},
                                        {"fitted", json_bool(g.disk_fitted)},
                                        {"rms", json_number(g.disk_rms)}}));
    return j;
}

json_members point_json(const measure_geometry& g, const point_request& p, const point_measure& m)
{
    json_members j = {{"x", json_number(p.x)},
                      {"y", json_number(p.y)},
                      {"label", json_label(p)},
                      {"on_disk", json_bool(m.on_disk)},
                      {"night", json_bool(m.night)}};
    add_measure_members(j, m);
    add_angle_members(j, m);
    for (auto& member : geometry_members(g)) j.push_back(std::move(member));
    return j;
}

json_members map_point_json(const measure_geometry* g, const std::string& map,
                            const point_request& p, const point_measure& m, bool on_map,
                            const frame_position* f)
{
    json_members j = {{"x", json_number(p.x)},
                      {"y", json_number(p.y)},
                      {"label", json_label(p)},
                      {"map", json_string(map)},
                      {"on_map", json_bool(on_map)}};
    add_measure_members(j, m);
    const bool visible = g != nullptr && on_map && m.emission < 90;
    j.emplace_back("visible", json_bool(visible));
    j.emplace_back("night", json_bool(m.night));
    add_angle_members(j, m);
    j.emplace_back("frame_x", f ? json_number(f->x) : "null");
    j.emplace_back("frame_y", f ? json_number(f->y) : "null");
    j.emplace_back("in_frame", json_bool(f && f->in_frame && visible));
    if (g != nullptr)
        for (auto& member : geometry_members(*g)) j.push_back(std::move(member));
    return j;
}
