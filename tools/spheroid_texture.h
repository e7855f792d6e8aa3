// The surface of the test planets: a function of the point's west longitude and latitude to
// a linear reflectance (red, green, blue, about 0...1). Procedural planets defined in
// planetographic latitude, an equirectangular image read from a file (its rows planetographic
// or planetocentric latitude), thin lines at given latitudes and longitudes, and dark or bright
// spots over any of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace spheroid
{

enum class texture_kind {
    flat,     // one colour: flat_rgb
    banded,   // Jupiter-like: belts and zones with wavy edges, ovals, barges, festoons, hot
              // spots, mottled polar regions, turbulence from 5 to 0.5 degrees
    saturn,   // Saturn-like: soft pale bands, a polar hexagon, a white storm, faint streaks
    mars,     // Mars-like: dark maria at their places, bright basins, polar caps
    mercury,  // Mercury-like: grey, craters of many sizes, bright ray systems
    venus,    // Venus-like: faint cloud bands and a dark Y
    lines,    // thin dark lines (line_* below) on flat_rgb
    image,    // an equirectangular image (image below)
};

// Where the samples of an image texture lie.
enum class image_grid {
    map,    // as the suite's equatorial maps: GPP = 360 / width, column j at west longitude
            // (width - j) GPP, row i at latitude (height / 2 - i) GPP (integer division)
    cells,  // pixels as cells: column j centred on 360 - (j + 0.5) 360 / width, row i on
            // 90 - (i + 0.5) 180 / height
};

enum class latitude_kind { graphic, centric };

// A texture image in linear reflectance, rows top-down, 3 values a pixel.
struct texture_image {
    int width = 0, height = 0;
    std::vector<double> rgb;
};

// A round spot: the reflectance multiplied by 1 + (level - 1) exp(-d^2 / (2 sigma^2)), d the
// angle on the sphere of planetographic directions from the spot's centre (cut at 4 sigma).
// level < 1 darkens, > 1 brightens.
struct spot {
    double lat_deg = 0.0;  // planetographic
    double lon_deg = 0.0;
    double sigma_deg = 1.0;
    double level = 0.3;
};

struct texture {
    texture_kind kind = texture_kind::banded;
    double flat_rgb[3] = {0.7, 0.7, 0.7};
    // Lines: factor 1 - depth exp(-d^2 / (2 sigma^2)) each, d the difference of latitude
    // (in line_rows' latitude) or of west longitude (wrapped), degrees.
    std::vector<double> line_lats_deg, line_lons_deg;
    double line_sigma_deg = 0.2;
    double line_depth = 0.6;
    latitude_kind line_rows = latitude_kind::graphic;
    // Image: sampled bilinearly, longitude wrapped, the first and last rows held at the poles.
    std::shared_ptr<const texture_image> image;
    image_grid grid = image_grid::map;
    latitude_kind image_rows = latitude_kind::graphic;
    std::vector<spot> spots;
    unsigned seed = 1;  // the procedural planets' variant
};

// The reflectance at a point given by both its latitudes (the renderer knows both; the
// texture uses the one it is defined in).
void texture_rgb(const texture& t, double lon_deg, double lat_graphic_deg, double lat_centric_deg,
                 double rgb[3]);

// Reads a binary Netpbm (P5, P6, maxval up to 65535) or PNG (grey or colour, 8 or 16 bits,
// alpha dropped) file into linear reflectance (sample / maxval). Empty when it worked,
// otherwise a message naming the file.
std::string read_texture_image(const std::string& path, texture_image& out);

// The kind of a procedural planet by name ("flat", "banded" or "jupiter", "saturn", "mars",
// "mercury", "venus", "lines"); false when unknown.
bool texture_kind_from_name(const std::string& name, texture_kind& out);

// A texture sampled on a map grid (image_grid::map at gpp degrees a pixel; rows in `rows`'
// latitude with flattening f): for writing a procedural planet as a file, to render "a real
// texture" from it.
texture_image sample_texture(const texture& t, double gpp, latitude_kind rows, double f);

}  // namespace spheroid
