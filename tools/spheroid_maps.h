// What a perfect mapper would make of a test scene: for each pixel of a map layout its
// longitude and latitude (graphic or centric), the texture there, and whether the frame shows
// it (visible, lit, clear of the rings and their shadow, mu above a floor), where, and at what
// angles. Also the frame sampled at the true positions (the mapper that knows the geometry)
// and PSNR over a mask, for the round-trip tests.
#pragma once

#include <cstdint>
#include <vector>

#include "spheroid_render.h"

namespace spheroid
{

enum class map_kind { equatorial, north_polar, south_polar };

// A map's pixel grid, in the suite's layouts:
// - equatorial: width W = int(360 / gpp + 0.5), height H = int(180 / gpp + 0.5); column j at
//   west longitude (W - j) gpp (taken mod 360), row i at latitude (H / 2 - i) gpp (integer
//   division);
// - polar: a square of side `size`, the pole at pixel (size / 2, size / 2) (integer
//   division), latitude 90 - r gpp on the northern map, -(90 - r gpp) on the southern, r the
//   distance from the pole in pixels; the northern map has longitude 0 right of the pole, 90
//   below, 180 left, 270 above (atan2(row, column) from the pole); the southern 90 above and
//   270 below (360 minus that angle).
struct map_layout {
    map_kind kind = map_kind::equatorial;
    double gpp = 1.0;
    int width = 360, height = 180;
};

map_layout equatorial_layout(double gpp);
map_layout polar_layout(map_kind kind, double gpp, int size);

// The longitude and latitude of map pixel (column j, row i), in the map's latitude.
void map_coordinates(const map_layout& m, int j, int i, double& lon_deg, double& lat_deg);

// And back: the map position (fractional column, row) of a point; false when the layout does
// not hold it (a polar map, the other hemisphere).
bool map_position(const map_layout& m, double lon_deg, double lat_deg, double& j, double& i);

struct map_truth {
    map_layout layout;
    latitude_kind latitude = latitude_kind::graphic;
    std::vector<double> rgb;          // the texture (reflectance), 3 a pixel, every pixel
    std::vector<std::uint8_t> shown;  // 1 where the frame shows the point (see ideal_map)
    std::vector<double> lat_graphic, lat_centric, lon;  // a pixel's point
    std::vector<double> x, y;                           // its frame position, file pixels
    std::vector<double> mu, mu0;                        // its cosines
    std::size_t shown_count() const;
};

// The truth of a map of the scene: shown is 1 where the point is visible (near side, no ring
// in front), inside the frame, mu > mu_floor, and, when need_lit, lit and out of the rings'
// shadow.
map_truth ideal_map(const scene& s, const map_layout& m, latitude_kind lat, double mu_floor,
                    bool need_lit = true);

// Takes out of t.shown the map pixels whose frame position (rounded to a pixel) lies within
// `radius` px of a frame pixel whose rays touch any of `bits` (spheroid_render.h): the points
// whose samples the blur or the bilinear reading mixes with rings, their shadow (bits
// touch_bit(holds::ring_over_globe) | touch_bit(holds::globe_in_ring_shadow)), or the sky
// (touch_bit(holds::sky): a margin inside the limb).
void drop_near(map_truth& t, const frame& f, std::uint8_t bits, int radius);

// The texture itself on a map layout (the map a perfect mapper would make of a planet seen
// all round), rows in `lat`'s latitude for flattening f: for writing maps of the texture, e.g.
// the polar maps a globe is drawn from.
texture_image texture_on_map(const texture& tex, const map_layout& m, latitude_kind lat, double f,
                             int threads = 0);

// The frame sampled bilinearly at every shown pixel's true frame position (0 elsewhere), and,
// when divide_law, divided by the scene's photometric law at the pixel (albedo times law
// factor): what a mapper that knows the true geometry gets from this frame.
std::vector<double> sample_at_truth(const frame& f, const scene& s, const map_truth& t,
                                    bool divide_law);

// PSNR in dB of b against a (3 values a pixel, peak 1) over the pixels where mask is not 0;
// infinity when they agree, NaN with an empty mask.
double psnr(const std::vector<double>& a, const std::vector<double>& b,
            const std::vector<std::uint8_t>& mask);

}  // namespace spheroid
