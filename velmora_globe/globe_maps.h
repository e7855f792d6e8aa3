// The maps a globe is drawn from: read with their records, checked to be of
// one planet, one longitude system and one latitude convention, and read
// at a point of the globe's body in each map's own latitude.
//
// A map's latitude is the one its record names. Planetographic and
// planetocentric maps are read at the point's latitude converted on the
// map's own body (its recorded flattening, else its planet's). A classic
// map was made on a sphere stretched to the disk of its frame, whose
// latitude is the true one only for a planet seen from its equator: a
// classic map of one frame (its record holds the frame's disk and view) is
// read through that frame, the point placed on the frame by the spheroid
// and taken back to the map by the stretched sphere, exactly as the map was
// made; a classic map of no single frame (a mosaic) through the parametric
// latitude, which is the stretched sphere's for a frame at B0 = 0.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "map_metadata.h"
#include "navigation.h"
#include "read_map_image.h"
#include "sample_map.h"

struct globe_map {
    std::string path;
    bool sidecar = false;  // the record is PATH.json's
    map_metadata record;   // without a sidecar: equatorial, 360 / width, graphic
    map_grid grid;
    map_raster pixels;
    map_reader reader;
    double flattening = 0;  // of the body its latitudes refer to
    // A classic map of one frame, read through the frame.
    bool through_frame = false;
    frame_navigation frame_spheroid, frame_classic;
};

struct globe_maps {
    std::vector<globe_map> maps;  // in the command line's order
    std::string planet, system;   // the first map's that names them; empty: unknown
    latitude_kind latitude = latitude_kind::graphic;
    std::optional<double> flattening;  // the first recorded one
    int depth = 8;                     // 16 when any map is
};

// Reads the maps the paths name: every header and record first, checked
// against each other, then the pixels. False with `error`, one line naming
// the file that fails.
bool read_globe_maps(const std::vector<std::string>& paths, globe_maps& out, std::string& error);

// Makes the maps ready to be read on a body of flattening `body_flattening`
// (the globe's, for maps that tell no body of their own) of the planet
// `planet` (empty: unknown). Call once, after read_globe_maps.
void prepare_globe_maps(globe_maps& maps, const std::string& planet, double body_flattening);

// The colour at the surface point of the first map that has data there
// (0...65535 a channel); false when none has.
bool globe_colour(const globe_maps& maps, const surface_point& s, double rgb[3]);
