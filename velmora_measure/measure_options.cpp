#include "measure_options.h"

#include <cmath>

#include "common_options.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

std::vector<cli_option> measure_option_table(measure_options& opt)
{
    using k = option_kind;
    std::vector<cli_option> table = frame_option_table(opt.geometry);
    const std::vector<cli_option> own = {
        {.name = "--list",
         .kind = k::text,
         .value = "FILE",
         .help = "points from a text file, one \"X Y [label]\" a line",
         .section = "What to measure:",
         .target = &opt.list},
        {.name = "--map",
         .kind = k::text,
         .value = "MAP",
         .help = "the points are pixels of a map of velmora_map or velmora_mosaic\n"
                 "(its geometry from the sidecar MAP.json)",
         .target = &opt.map},
        {.name = "--frame",
         .kind = k::text,
         .value = "FRAME",
         .help = "with --map: the frame the map was made of, for the frame pixel",
         .target = &opt.map_frame},
        {.name = "--backplanes",
         .kind = k::text,
         .value = "OUT.fits",
         .help = "a FITS file of the frame's size: longitude, planetographic and\n"
                 "planetocentric latitude, emission, incidence and phase angle",
         .target = &opt.backplanes},
        json_option(&opt.json, "one JSON object a point (JSON lines)"),
        threads_option(&opt.threads, "threads of the backplanes (default 0: one a core)"),
        {.name = "--help", .kind = k::help, .help = "this text"},
    };
    table.insert(table.end(), own.begin(), own.end());
    return table;
}

namespace
{

// The first geometry option given, which --map does not take: the map's
// record holds its geometry.
const char* geometry_given(const measure_options& o)
{
    const frame_options& f = o.geometry;
    const observation_request& r = f.request;
    if (!r.planet.empty()) return "--planet";
    if (!r.time.empty()) return "--time";
    if (!r.system.empty()) return "--system";
    if (r.cm) return "--cm";
    if (r.b0) return "--b0";
    if (!f.sun_words.empty()) return "--sun";
    if (r.north != 0) return "--north";
    if (r.pa) return "--pa";
    if (f.flip) return "--flip";
    if (!f.disk_words.empty()) return "--disk";
    if (f.ithr) return "--ithr";
    if (!f.latitude_word.empty()) return "--latitude";
    if (!o.backplanes.empty()) return "--backplanes";
    return nullptr;
}

}  // namespace

measure_parse parse_measure_options(int argc, char** argv, measure_options& opt,
                                    std::string& message)
{
    const std::vector<cli_option> table = measure_option_table(opt);
    const options_result r = read_options(table, named_value_messages, argc, argv);
    switch (r.outcome) {
        case options_outcome::help:
            return measure_parse::help;
        case options_outcome::usage:
            return measure_parse::usage_error;
        case options_outcome::refused:
            message = r.message;
            return measure_parse::bad_value;
        case options_outcome::run:
            break;
    }
    finish_frame_options(opt.geometry);

    if (!opt.map.empty()) {
        if (const char* name = geometry_given(opt)) {
            message = std::string("Option ") + name +
                      " does not go with --map: the map's sidecar holds its geometry.\n";
            return measure_parse::bad_value;
        }
        opt.points = r.arguments;
    } else {
        if (!opt.map_frame.empty()) {
            message = "Option --frame goes with --map (the frame a map was made of).\n";
            return measure_parse::bad_value;
        }
        if (r.arguments.empty()) return measure_parse::usage_error;
        opt.frame = r.arguments[0];
        opt.points.assign(r.arguments.begin() + 1, r.arguments.end());
    }
    if (opt.points.empty() && opt.list.empty() && opt.backplanes.empty()) {
        if (r.arguments.empty() && opt.map.empty()) return measure_parse::usage_error;
        message =
            opt.map.empty()
                ? "Nothing to measure: give points X,Y, --list FILE or --backplanes OUT.fits.\n"
                : "Nothing to measure: give the map's points X,Y or --list FILE.\n";
        return measure_parse::bad_value;
    }
    return measure_parse::run;
}

std::string measure_usage_text(const char* argv0)
{
    measure_options opt;
    std::string t;
    t += "\nVelmora_Measure " VELMORA_VERSION
         "   Longitude and latitude of points of a frame or map, and a frame's\n"
         "                        coordinate planes\n\n";
    t += "Syntax: ";
    t += argv0;
    t += " [options] FRAME X,Y...\n        ";
    t += argv0;
    t += " [options] --map MAP X,Y...\n        ";
    t += argv0;
    t += " [options] --backplanes OUT.fits FRAME\n\n";
    t += "   FRAME: the frame (PPM, PGM, PNG, TIFF, JPEG or FITS)\n";
    t += "   X,Y:   a pixel of the frame as its file stores it (x right, y down, the first\n";
    t += "          pixel's centre at 0,0; fractions allowed), or of the map with --map\n\n";
    t += options_help(measure_option_table(opt), {3, 19});
    t += "\n";
    return t;
}
