#include "map_layout.h"

#include <cmath>

#include "angles.h"

const char* layout_name(map_layout layout)
{
    switch (layout) {
        case map_layout::north:
            return "north";
        case map_layout::south:
            return "south";
        default:
            return "equatorial";
    }
}

std::optional<map_layout> layout_from_name(std::string_view name)
{
    if (name == "equatorial") return map_layout::equatorial;
    if (name == "north") return map_layout::north;
    if (name == "south") return map_layout::south;
    return std::nullopt;
}

map_grid make_map_grid(map_layout layout, double gpp, double min_lat)
{
    map_grid g;
    g.layout = layout;
    g.gpp = gpp;
    if (layout == map_layout::equatorial) {
        g.width = equatorial_map_width(gpp);
        g.height = equatorial_map_height(gpp);
    } else {
        g.width = g.height = 2 * polar_half_size(min_lat, gpp);
    }
    return g;
}

int polar_centre(const map_grid& g)
{
    return g.width / 2;
}

double longitude_0_360(double lon)
{
    double l = std::fmod(lon, 360.0) + 0.0;  // + 0.0: -0 becomes 0
    if (l < 0) l += 360.0;
    if (l >= 360.0) l = 0.0;
    return l;
}

bool map_to_lonlat(const map_grid& g, double x, double y, double& lon, double& lat)
{
    if (g.layout == map_layout::equatorial) {
        lon = longitude_0_360((g.width - x) * g.gpp);
        lat = (g.height / 2 - y) * g.gpp;
        return lat >= -90 && lat <= 90;
    }
    const double c = polar_centre(g);
    const double col = x - c, row = y - c;
    const double from_pole = std::hypot(col, row) * g.gpp;
    if (from_pole > 180) return false;
    // The southern map is the northern one mirrored top to bottom.
    const double azimuth = std::atan2(row, col) / deg;
    lon = longitude_0_360(g.layout == map_layout::north ? azimuth : -azimuth);
    lat = g.layout == map_layout::north ? 90 - from_pole : from_pole - 90;
    return true;
}

bool lonlat_to_map(const map_grid& g, double lon, double lat, double& x, double& y)
{
    if (g.layout == map_layout::equatorial) {
        x = g.width - longitude_0_360(lon) / g.gpp;
        if (x >= g.width) x -= g.width;
        y = g.height / 2 - lat / g.gpp;
        return true;
    }
    const double c = polar_centre(g);
    const double r = (g.layout == map_layout::north ? 90 - lat : 90 + lat) / g.gpp;
    const double a = lon * deg;
    x = c + r * std::cos(a);
    y = c + (g.layout == map_layout::north ? r : -r) * std::sin(a);
    const double lo = -0.5, hi = g.width - 0.5;
    return x >= lo && x <= hi && y >= lo && y <= hi;
}
