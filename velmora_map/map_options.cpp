#include "map_options.h"

#include <cmath>
#include <string_view>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace
{

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool extension_format(const std::string& path, map_format& format)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string ext = lower(std::string_view(path).substr(dot));
    if (ext == ".png") {
        format = map_format::png;
        return true;
    }
    if (ext == ".ppm") {
        format = map_format::ppm;
        return true;
    }
    return false;
}

const option_messages map_messages = {
    .unknown = "Unknown option {name} (see --help).\n",
    .invalid = "{what} {name} {value} is invalid (must be {range}).\n",
};

// The most pixels a frame has on a side: the readers take no more pixels
// in all.
constexpr double max_frame_side = 134217728;

}  // namespace

std::vector<cli_option> map_option_table(map_options& opt, map_option_words& words)
{
    using k = option_kind;
    static constexpr value_range sun_items[] = {{0, 360}, {-90, 90}};
    // No frame is wider or higher than max_frame_side pixels; a disk beyond
    // would only overflow the map's size, which grows with the radius.
    constexpr double side = max_frame_side;
    static constexpr value_range disk_items[] = {
        {-side, side}, {-side, side}, {0, side, true}, {0, side, true}};
    return {
        {.name = "--planet",
         .kind = k::text,
         .value = "NAME",
         .help = "mercury, venus, mars, jupiter or saturn: CM, B0, P and the Sun\n"
                 "from the time of the frame",
         .section = "Geometry:",
         .target = &opt.planet},
        {.name = "--time",
         .kind = k::text,
         .value = "UTC",
         .help = "YYYY-MM-DDTHH:MM[:SS[.sss]]; default: FITS DATE-OBS (+ EXPTIME/2)\n"
                 "or a file name starting YYYY-MM-DD-HHMM_T (T tenths of a minute)",
         .target = &opt.time},
        {.name = "--system",
         .kind = k::choice,
         .value = "I|II|III",
         .help = "Jupiter's longitude system (default II); Saturn's is III",
         .choices = "I|II|III",
         .any_case = true,
         .what = "Longitude system",
         .target = &opt.system},
        {.name = "--cm",
         .kind = k::number,
         .value = "DEG",
         .help = "central meridian and inclination, overriding the ephemeris",
         .range = {0, 360},
         .what = "Central meridian",
         .range_text = "in range 0...360",
         .label = "--cm DEG, --b0 DEG",
         .target = &opt.cm},
        {.name = "--b0",
         .kind = k::number,
         .value = "DEG",
         .range = {-90, 90},
         .what = "Inclination",
         .range_text = "in range -90...+90",
         .target = &opt.b0},
        {.name = "--sun",
         .kind = k::numbers,
         .value = "LON,LAT",
         .help = "sub-solar point, overriding the ephemeris",
         .min_count = 2,
         .max_count = 2,
         .items = sun_items,
         .what = "Sub-solar point",
         .range_text = "LON,LAT with LON 0...360 and LAT -90...+90",
         .target = &words.sun},
        {.name = "--north",
         .kind = k::number,
         .value = "DEG",
         .fallback = "0",
         .help = "celestial north on the frame, counterclockwise from up",
         .range = {-360, 360},
         .what = "Direction of north",
         .range_text = "in range -360...360",
         .target = &opt.north},
        {.name = "--pa",
         .kind = k::number,
         .value = "DEG",
         .help = "the planet's north pole on the frame, -180...180 (default north + P)",
         .range = {-180, 180},
         .what = "Position angle",
         .range_text = "in range -180...180",
         .target = &opt.pa},
        {.name = "--flip", .help = "the frame is mirror-imaged left-right", .target = &opt.flip},
        {.name = "--disk",
         .kind = k::numbers,
         .value = "X,Y,RA[,RP]",
         .help = "the disk's centre and radii instead of the fitted ones",
         .min_count = 3,
         .max_count = 4,
         .items = disk_items,
         .what = "Disk",
         .range_text = "X,Y,RA[,RP] with radii above 0 and no value beyond +-134217728",
         .target = &words.disk},
        {.name = "--ithr",
         .kind = k::number,
         .value = "I",
         .help = "brightness threshold of the disk fit, 0...255",
         .range = {0, 255},
         .what = "Intensity threshold",
         .range_text = "in range 0...255",
         .target = &opt.ithr},
        {.name = "--projection",
         .kind = k::choice,
         .value = "equatorial|north|south",
         .fallback = "equatorial",
         .help = "",
         .choices = "equatorial|north|south",
         .what = "Projection",
         .section = "Map:",
         .target = &words.projection},
        {.name = "--latitude",
         .kind = k::choice,
         .value = "graphic|centric|classic",
         .help = "latitude of the map's rows: planetographic (default), planetocentric,\n"
                 "or the classic programs' stretched sphere",
         .choices = "graphic|centric|classic",
         .what = "Latitude",
         .target = &words.latitude},
        {.name = "--min-lat",
         .kind = k::number,
         .value = "DEG",
         .fallback = "45",
         .help = "latitude limit of a polar map",
         .range = {0, 90},
         .what = "Latitude limit",
         .range_text = "in range 0...90",
         .target = &opt.min_lat},
        {.name = "--gpp",
         .kind = k::number,
         .value = "DEG",
         .help = "degrees per map pixel (default: about one frame pixel at the\n"
                 "disk centre, 360/GPP a whole number)",
         .range = {0.0001, 360},
         .what = "Degrees per pixel",
         .range_text = "in range 0.0001...360",
         .target = &opt.gpp},
        {.name = "--delta",
         .kind = k::number,
         .value = "DEG",
         .fallback = "80",
         .help = "angular range on the disk",
         .range = {0, 90},
         .what = "Angular range",
         .range_text = "in range 0...90",
         .target = &opt.delta},
        {.name = "--beta",
         .kind = k::number,
         .value = "B",
         .fallback = "0",
         .help = "limb darkening coefficient",
         .range = {0, 1e6},
         .what = "Limb darkening coefficient",
         .range_text = "0 or more",
         .target = &opt.beta},
        {.name = "--pole-mark", .help = "mark the pole of a polar map", .target = &opt.pole_mark},
        {.name = "--depth",
         .kind = k::choice,
         .value = "8|16",
         .help = "bits per sample of a PNG map (default: the frame's)",
         .choices = "8|16",
         .what = "Depth",
         .target = &words.depth},
        {.name = "--json",
         .help = "one JSON line on the standard output",
         .section = "Runs:",
         .target = &opt.json},
        {.name = "--skip-existing",
         .help = "do nothing when MAPFILE and its sidecar are there",
         .target = &opt.skip_existing},
        {.name = "--threads",
         .kind = k::whole,
         .value = "N",
         .help = "projection threads (default 0: one a core)",
         .range = {0, 256},
         .what = "Thread count",
         .range_text = "a whole number 0...256",
         .target = &opt.threads},
        {.name = "--help", .kind = k::help, .help = "this text"},
    };
}

parse_outcome parse_map_options(int argc, char** argv, map_options& opt, std::string& message)
{
    map_option_words words;
    const std::vector<cli_option> table = map_option_table(opt, words);
    const options_result r = read_options(table, map_messages, argc, argv);
    switch (r.outcome) {
        case options_outcome::help:
            return parse_outcome::help;
        case options_outcome::usage:
            return parse_outcome::usage_error;
        case options_outcome::refused:
            message = r.message;
            return parse_outcome::bad_value;
        case options_outcome::run:
            break;
    }
    if (!words.sun.empty()) opt.sun = sun_point{words.sun[1], words.sun[0]};
    if (!words.disk.empty()) {
        explicit_disk d;
        d.x = words.disk[0];
        d.y = words.disk[1];
        d.ra = words.disk[2];
        d.rp_given = words.disk.size() == 4;
        d.rp = d.rp_given ? words.disk[3] : words.disk[2];
        opt.disk = d;
    }
    if (!words.projection.empty()) opt.projection = *layout_from_name(words.projection);
    if (!words.latitude.empty()) opt.latitude = *latitude_from_name(words.latitude);
    if (!words.depth.empty()) opt.depth = words.depth == "8" ? 8 : 16;

    if (r.arguments.size() != 2) return parse_outcome::usage_error;
    opt.imgfile = r.arguments[0];
    opt.mapfile = r.arguments[1];
    if (!extension_format(opt.mapfile, opt.format)) {
        message = "Map file " + opt.mapfile + " is refused (its name must end in .png or .ppm).\n";
        return parse_outcome::bad_value;
    }
    if (opt.format == map_format::ppm && opt.depth == 16) {
        message = "Map file " + opt.mapfile + " is 8-bit PPM: --depth 16 needs a .png map.\n";
        return parse_outcome::bad_value;
    }
    return parse_outcome::run;
}

std::string map_usage_text(const char* argv0)
{
    map_options opt;
    map_option_words words;
    std::string t;
    t += "\nVelmora_Map " VELMORA_VERSION
         "   One frame of a planet to a map, with the geometry from its time\n\n";
    t += "Syntax: ";
    t += argv0;
    t += " [options] <IMGFILE> <MAPFILE>\n\n";
    t += "   IMGFILE: the frame (PPM, PGM, PNG, TIFF, JPEG or FITS)\n";
    t += "   MAPFILE: the map, .png (RGB and alpha, alpha 0 = no data) or .ppm (8-bit, no data\n";
    t += "            black); a sidecar MAPFILE.json holds the geometry\n\n";
    t += options_help(map_option_table(opt, words), {3, 19});
    t += "\n";
    return t;
}
