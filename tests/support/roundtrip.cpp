#include "roundtrip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace
{

// Next header number, skipping whitespace and "#" comments; -1 when malformed.
long header_number(const std::string& bytes, size_t& pos)
{
    while (pos < bytes.size()) {
        const char ch = bytes[pos];
        if (ch == '#') {
            while (pos < bytes.size() && bytes[pos] != '\n') pos++;
        } else if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            pos++;
        } else {
            break;
        }
    }
    long v = -1;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
        v = (v < 0 ? 0 : v * 10) + (bytes[pos] - '0');
        if (v > 100000000) return -1;
        pos++;
    }
    return v;
}

bool visible_point(const render::view_point& p, const render::scene_trig& v,
                   const compare_region& region)
{
    if (!(p.z3 >= region.min_mu)) return false;
    if (region.lit_margin >= 0 &&
        !(p.x3 * v.sun_x + p.y3 * v.sun_y + p.z3 * v.sun_z > region.lit_margin))
        return false;
    return true;
}

// Where, on the true planet, the colour of the map pixel at s comes from
// when the program makes the mistake; false when that point is not in view.
bool mistaken_source(const render::surface_point& s, const render::disk_scene& scene,
                     const render::scene_trig& v, const compare_region& region,
                     geometry_mistake mistake, render::surface_point& source)
{
    render::view_point q = render::view_from_surface(s.lat_deg, s.west_lon_deg, v);
    switch (mistake) {
        case geometry_mistake::none:
            source = s;
            return true;
        case geometry_mistake::east_west:
            q.x3 = -q.x3;
            break;
        case geometry_mistake::north_south:
            q.y3 = -q.y3;
            break;
        case geometry_mistake::b0_sign: {
            render::disk_scene flipped = scene;
            flipped.b0_deg = -scene.b0_deg;
            q = render::view_from_surface(s.lat_deg, s.west_lon_deg,
                                          render::make_scene_trig(flipped));
            break;
        }
        case geometry_mistake::polar_longitude_mirror:
            q = render::view_from_surface(s.lat_deg, std::fmod(360.0 - s.west_lon_deg, 360.0), v);
            break;
    }
    if (!visible_point(q, v, region)) return false;
    source = render::surface_from_view(q, v);
    return true;
}

}  // namespace

bool read_map(const std::string& path, map_image& map)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return false;
    size_t pos = 2;
    const long w = header_number(bytes, pos);
    const long h = header_number(bytes, pos);
    const long maxval = header_number(bytes, pos);
    if (w < 1 || h < 1 || maxval != 255 || pos >= bytes.size()) return false;
    pos++;  // the one whitespace byte before the raster
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    if (bytes.size() - pos != size) return false;
    map.width = static_cast<int>(w);
    map.height = static_cast<int>(h);
    map.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
    return true;
}

bool write_scene(const std::string& path, const render::disk_scene& scene)
{
    const std::vector<unsigned char> rgb = render::render_disk(scene);
    return !rgb.empty() && render::write_ppm_file(path, scene.width, scene.height, rgb);
}

std::string decimal(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

map_point_truth equatorial_map_truth(int map_width, int map_height, double gpp)
{
    return [=](int row, int col, render::surface_point& s) {
        s.lat_deg = (map_height / 2 - row) * gpp;
        s.west_lon_deg = std::fmod((map_width - col) * gpp, 360.0);
        return s.lat_deg >= -90.0 && s.lat_deg <= 90.0;
    };
}

map_point_truth polar_map_truth(int side, double gpp, bool north)
{
    return [=](int row, int col, render::surface_point& s) {
        const double right = col - side / 2;
        const double down = row - side / 2;
        const double r = std::sqrt(right * right + down * down);
        if (r == 0) return false;  // the pole mark
        const double colat = r * gpp;
        if (colat > 90.0) return false;
        s.lat_deg = north ? 90.0 - colat : colat - 90.0;
        double lon = std::atan2(north ? down : -down, right) / render::deg;
        if (lon < 0) lon += 360.0;
        s.west_lon_deg = lon;
        return true;
    };
}

map_errors compare_with_texture(const map_image& map, const map_point_truth& geometry,
                                const render::disk_scene& scene, const compare_region& region,
                                geometry_mistake mistake)
{
    const render::scene_trig v = render::make_scene_trig(scene);
    std::vector<double> errors;
    map_errors result;
    for (int i = 0; i < map.height; i++) {
        for (int j = 0; j < map.width; j++) {
            render::surface_point s;
            if (!geometry(i, j, s)) continue;
            if (s.lat_deg < region.min_lat || s.lat_deg > region.max_lat) continue;
            const render::view_point p = render::view_from_surface(s.lat_deg, s.west_lon_deg, v);
            if (!visible_point(p, v, region)) continue;
            render::surface_point source;
            if (!mistaken_source(s, scene, v, region, mistake, source)) continue;
            result.pixels++;
            const unsigned char* px = map.at(i, j);
            if (px[0] == 0 && px[1] == 0 && px[2] == 0) {
                result.unmapped++;
                continue;
            }
            double expected[3];
            render::texture_rgb(source.lat_deg, source.west_lon_deg, expected);
            for (int c = 0; c < 3; c++) errors.push_back(std::fabs(px[c] - expected[c]));
        }
    }
    if (errors.empty()) return result;
    double sum = 0;
    for (double e : errors) sum += e;
    result.mean = sum / static_cast<double>(errors.size());
    const size_t k = static_cast<size_t>(0.95 * static_cast<double>(errors.size() - 1));
    std::nth_element(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(k), errors.end());
    result.p95 = errors[k];
    return result;
}
