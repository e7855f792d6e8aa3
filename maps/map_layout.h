// The three map layouts and the step between a map pixel and the longitude
// and latitude it stands for, both directions.
//
// Equatorial: column j is west longitude (W - j) * GPP, row i latitude
// (H / 2 - i) * GPP (integer division), W = 360 / GPP + 0.5 and
// H = 180 / GPP + 0.5 truncated; the map wraps around in longitude.
// North and south: the pole at the centre (W / 2, W / 2) of a square map,
// distance from the pole linear in latitude (GPP degrees a pixel); on the
// northern map longitude 0 lies right of the pole, 90 below, 180 left and
// 270 above; the southern map is its mirror image, 90 above.
// The latitude is whichever the map's record names (graphic, centric or
// classic); these functions only place it.
#pragma once

#include <optional>
#include <string_view>

enum class map_layout { equatorial, north, south };

// "equatorial", "north", "south": as command lines and records spell them.
const char* layout_name(map_layout layout);
// The layout a name spells; nullopt for any other text.
std::optional<map_layout> layout_from_name(std::string_view name);

// The equatorial map spans 360 by 180 degrees at gpp degrees per pixel.
inline int equatorial_map_width(double gpp)
{
    return static_cast<int>(360 * (1 / gpp) + 0.5);
}
inline int equatorial_map_height(double gpp)
{
    return static_cast<int>(180 * (1 / gpp) + 0.5);
}

// Half the side of a square polar map: the latitude range from the pole to
// min_lat at gpp degrees per pixel, rounded.
inline int polar_half_size(double min_lat, double gpp)
{
    return static_cast<int>((90 - min_lat) / gpp + 0.5);
}

// A map's grid: its layout, size and scale.
struct map_grid {
    int width = 0, height = 0;
    map_layout layout = map_layout::equatorial;
    double gpp = 1;  // degrees per map pixel
};

// The grid at `gpp` degrees a pixel: the whole globe, or the square of a
// polar map reaching from the pole to latitude min_lat (degrees, 0...90).
// Width or height 0 when the scale gives no pixel.
map_grid make_map_grid(map_layout layout, double gpp, double min_lat);

// The pixel a polar map's pole sits on: (W / 2, W / 2).
int polar_centre(const map_grid& g);

// Inverse: the point at map position (x, y) (pixel centres at whole
// numbers) to west longitude 0...360 and latitude, degrees. False where the
// position stands for no point of the globe (a polar map's corner beyond the
// opposite pole).
bool map_to_lonlat(const map_grid& g, double x, double y, double& lon, double& lat);

// Forward: west longitude and latitude (degrees) to the map position. An
// equatorial x is in [0, W); polar positions may lie off the square (the
// other hemisphere): false when outside [-0.5, W - 0.5] on either axis.
bool lonlat_to_map(const map_grid& g, double lon, double lat, double& x, double& y);

// West longitude brought into [0, 360).
double longitude_0_360(double lon);
