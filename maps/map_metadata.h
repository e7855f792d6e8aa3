// The record every map carries: how it was made, enough for the next program
// to read the map back (its layout, scale and latitude) and to know the
// observation behind it. One struct, one writer, one strict reader; the
// sidecar MAP.json holds it as one JSON object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json_text.h"
#include "map_layout.h"
#include "observation.h"
#include "photometric_law.h"
#include "spheroid.h"

// Where the planet's disk lay on the frame, pixels of the frame as the sky
// shows it.
struct disk_record {
    double x = 0, y = 0, ra = 0, rp = 0;
    bool fitted = false;
    std::optional<double> rms;  // of the fit
};

// What only a map of one frame records (a mosaic has none of it).
struct frame_record {
    observation view;  // planet and system are the map's own, below
    bool flip = false;
    double delta = 80;  // degrees of the disk mapped
    double beta = 0;    // classic limb darkening divided out
    disk_record disk;
    // The seeing's blur on the frame (Gaussian sigma, px), measured on the
    // lit limb; what a fit of the law later keeps clear of the limb by.
    std::optional<double> seeing;
    std::string image;  // the frame's file
};

// How the map's brightness was corrected for the planet's photometric law:
// none; the classic law with its beta; or Minnaert's law, the map holding
// I / (mu0^k mu^(k-1)) with k per channel, given or fitted to the frame
// (then with its uncertainty and the brightness A at mu = mu0 = 1, full
// scale 1).
struct photometry_record {
    law_kind law = law_kind::none;
    double beta = 0;          // linear
    double k[3] = {1, 1, 1};  // minnaert: red, green, blue
    bool fitted = false;      // k fitted to the frame; k_error and a hold
    double k_error[3] = {0, 0, 0};
    double a[3] = {0, 0, 0};
};

// The law as the record names it: "none", "linear", "minnaert".
const char* law_name(law_kind law);

struct map_metadata {
    std::string planet;  // empty: unknown (null)
    std::string system;  // empty: unknown or the planet's only one (null)
    map_layout layout = map_layout::equatorial;
    double gpp = 0;                 // degrees per map pixel; 0: unknown (360 / width)
    std::optional<double> min_lat;  // polar maps
    // How the rows read latitude. A record without it is of a map made on
    // the classic stretched sphere (the maps before the body model).
    latitude_kind latitude = latitude_kind::classic;
    std::optional<double> flattening;  // the body's true flattening, when known
    std::optional<frame_record> frame;
    std::optional<photometry_record> photometry;  // absent in records before it
    int width = 0, height = 0, depth = 8;
    std::string version;  // "velmora_map 1.2"
    // The run that wrote the map and this record (maps/map_files.h); empty:
    // none. metadata_members leaves it out: the writer of the map adds it.
    std::string run_id;
};

// The record's members in their order, values as JSON text, for the
// sidecar and for --json lines (which add their own members).
json_members metadata_members(const map_metadata& m);

// Reads a record from a sidecar's text. Unknown members are passed over (a
// later program may add its own); known ones must have their type and lie in
// range. A missing member keeps its default; `frame` is set when the record
// has a "cm". False with `why`, the reason as it follows the file's name in
// a message ("Sidecar " + path + why + "."), e.g. ": cm missing or out of
// range 0...360" or " is not valid JSON: expected a key at byte 26".
bool parse_map_metadata(std::string_view text, map_metadata& out, std::string& why);
