#include "measure_options.h"

#include <cmath>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace
{

const option_messages measure_messages = {
    .unknown = "Unknown option {name} (see --help).\n",
    .invalid = "{what} {name} {value} is invalid (must be {range}).\n",
};

}  // namespace

std::vector<cli_option> measure_option_table(measure_options& opt, measure_option_words& words)
{
    using k = option_kind;
    static constexpr value_range sun_items[] = {{0, 360}, {-90, 90}};
    static constexpr value_range disk_items[] = {{}, {}, {0, HUGE_VAL, true}, {0, HUGE_VAL, true}};
    return {
        {.name = "--planet",
         .kind = k::text,
         .value = "NAME",
         .help = "mercury, venus, mars, jupiter or saturn: CM, B0, P and the Sun\n"
                 "from the time of the frame",
         .section = "Geometry (as velmora_map finds it):",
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
         .help = "Jupiter's system of `lon` (default II); every system is given",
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
        {.name = "--flip",
         .help = "the frame is mirror-imaged left-right (points stay pixels\n"
                 "of the file)",
         .target = &opt.flip},
        {.name = "--disk",
         .kind = k::numbers,
         .value = "X,Y,RA[,RP]",
         .help = "the disk's centre and radii instead of the fitted ones",
         .min_count = 3,
         .max_count = 4,
         .items = disk_items,
         .what = "Disk",
         .range_text = "X,Y,RA[,RP] with radii above 0",
         .target = &words.disk},
        {.name = "--ithr",
         .kind = k::number,
         .value = "I",
         .help = "brightness threshold of the disk fit, 0...255",
         .range = {0, 255},
         .what = "Intensity threshold",
         .range_text = "in range 0...255",
         .target = &opt.ithr},
        {.name = "--latitude",
         .kind = k::choice,
         .value = "graphic|centric|classic",
         .help = "the body: the spheroid (graphic, centric: both latitudes are\n"
                 "given) or the classic programs' stretched sphere",
         .choices = "graphic|centric|classic",
         .what = "Latitude",
         .target = &words.latitude},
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
        {.name = "--json",
         .help = "one JSON object a point (JSON lines)",
         .section = "Runs:",
         .target = &opt.json},
        {.name = "--threads",
         .kind = k::whole,
         .value = "N",
         .help = "threads of the backplanes (default 0: one a core)",
         .range = {0, 256},
         .what = "Thread count",
         .range_text = "a whole number 0...256",
         .target = &opt.threads},
        {.name = "--help", .kind = k::help, .help = "this text"},
    };
}

namespace
{

// The first geometry option given, which --map does not take: the map's
// record holds its geometry.
const char* geometry_given(const measure_options& o, const measure_option_words& w)
{
    if (!o.planet.empty()) return "--planet";
    if (!o.time.empty()) return "--time";
    if (!o.system.empty()) return "--system";
    if (o.cm) return "--cm";
    if (o.b0) return "--b0";
    if (!w.sun.empty()) return "--sun";
    if (o.north != 0) return "--north";
    if (o.pa) return "--pa";
    if (o.flip) return "--flip";
    if (!w.disk.empty()) return "--disk";
    if (o.ithr) return "--ithr";
    if (!w.latitude.empty()) return "--latitude";
    if (!o.backplanes.empty()) return "--backplanes";
    return nullptr;
}

}  // namespace

measure_parse parse_measure_options(int argc, char** argv, measure_options& opt,
                                    std::string& message)
{
    measure_option_words words;
    const std::vector<cli_option> table = measure_option_table(opt, words);
    const options_result r = read_options(table, measure_messages, argc, argv);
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
    if (!words.sun.empty()) opt.sun = sun_point{words.sun[1], words.sun[0]};
    if (!words.disk.empty()) {
        given_disk d;
        d.x = words.disk[0];
        d.y = words.disk[1];
        d.ra = words.disk[2];
        d.rp_given = words.disk.size() == 4;
        d.rp = d.rp_given ? words.disk[3] : words.disk[2];
        opt.disk = d;
    }
    if (!words.latitude.empty()) opt.latitude = *latitude_from_name(words.latitude);

    if (!opt.map.empty()) {
        if (const char* name = geometry_given(opt, words)) {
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
    measure_option_words words;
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
    t += options_help(measure_option_table(opt, words), {3, 19});
    t += "\n";
    return t;
}
