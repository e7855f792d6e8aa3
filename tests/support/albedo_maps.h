// Procedural albedo maps of Mars and Mercury for the photometry tests: the
// planets' large markings at their places, with edges and shades that vary
// continuously (the real surfaces' albedo is no two-level pattern a robust
// fit could set aside), and mottling down to a degree. Written from the
// planets' classical albedo charts (feature positions and sizes rounded), not
// from any data product; linear reflectance, equirectangular, cells grid.
#pragma once

#include "render_spheroid.h"

// The map at `gpp` degrees a pixel (360 / gpp columns from west longitude 360
// at the left, 180 / gpp rows from the north pole).
spheroid::texture_image mars_albedo_map(double gpp);
spheroid::texture_image mercury_albedo_map(double gpp);

// A texture that samples one of these maps (image_grid::cells, graphic rows).
spheroid::texture image_texture(const spheroid::texture_image& map);
