#include "map_options.h"

#include <cmath>
#include <string_view>

#include "common_options.h"
#include "file_extension.h"
#include "photometry_options.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace
{

bool extension_format(const std::string& path, map_format& format)
{
    const std::string ext = lower_extension(path);
    if (ext == "png") {
        format = map_format::png;
        return true;
    }
    if (ext == "ppm") {
        format = map_format::ppm;
        return true;
    }
    return false;
}

}  // namespace

std::vector<cli_option> map_option_table(map_options& opt, map_option_words& words)
{
    using k = option_kind;
    std::vector<cli_option> table = frame_option_table(opt.frame);
    const std::vector<cli_option> map_table = {
        {.name = "--no-orientation-check",
         .help = "map the frame as given even when its outline or lighting says it is\n"
                 "turned or mirrored",
         .target = &opt.no_orientation_check},
        {.name = "--projection",
         .kind = k::choice,
         .value = "equatorial|north|south",
         .fallback = "equatorial",
         .help = "",
         .choices = "equatorial|north|south",
         .what = "Projection",
         .section = "Map:",
         .target = &words.projection},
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
        photometry_option(&words.photometry,
                          "minnaert (k fitted per channel; the default when the planet is\n"
                          "known), minnaert:K or minnaert:KR,KG,KB (k given), or none (the\n"
                          "default otherwise): the law divided out of the map"),
        beta_option(&words.beta,
                    "the classic law's limb darkening coefficient instead of --photometry"),
        {.name = "--pole-mark", .help = "mark the pole of a polar map", .target = &opt.pole_mark},
        depth_option(&words.depth, "bits per sample of a PNG map (default: the frame's)"),
        json_option(&opt.json, "one JSON line on the standard output"),
        {.name = "--skip-existing",
         .help = "do nothing when MAPFILE is a finished map (it carries its record,\n"
                 "and its sidecar is of the same run)",
         .target = &opt.skip_existing},
        threads_option(&opt.threads, "projection threads (default 0: one a core)"),
        {.name = "--help", .kind = k::help, .help = "this text"},
    };
    table.insert(table.end(), map_table.begin(), map_table.end());
    return table;
}

parse_outcome parse_map_options(int argc, char** argv, map_options& opt, std::string& message)
{
    map_option_words words;
    const std::vector<cli_option> table = map_option_table(opt, words);
    const options_result r = read_options(table, named_value_messages, argc, argv);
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
    finish_frame_options(opt.frame);
    if (!words.projection.empty()) opt.projection = *layout_from_name(words.projection);
    if (!words.depth.empty()) opt.depth = words.depth == "8" ? 8 : 16;

    if (r.arguments.size() != 2) return parse_outcome::usage_error;
    opt.imgfile = r.arguments[0];
    opt.mapfile = r.arguments[1];
    if (!extension_format(opt.mapfile, opt.format)) {
        message = "Map file " + opt.mapfile + " is refused (its name must end in .png or .ppm).\n";
        return parse_outcome::bad_value;
    }
    opt.beta = words.beta.value_or(0);
    opt.beta_given = words.beta.has_value();
    if (!words.photometry.empty()) {
        std::string why;
        parse_photometry_request(words.photometry, opt.photometry, why);
        opt.photometry_given = true;
    }
    if (opt.beta_given && opt.photometry_given) {
        message =
            "Options --beta and --photometry exclude each other: --beta keeps the classic law.\n";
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
