#include "fit_command_line.h"

#include <cmath>

#include "angles.h"

namespace
{

const option_messages fit_messages = {
    .unknown = "velmora_fit: unknown option: {arg}\n",
    .missing = "velmora_fit: missing value after {name}\n",
    .takes_none = "velmora_fit: {name} takes no value\n",
    .invalid = "velmora_fit: malformed value for {name}: {value}\n",
    .out_of_range = "velmora_fit: {name} must lie within {range}\n",
    .dash_words_are_options = true,
    .max_arguments = 1,
    .extra_argument = "velmora_fit: unexpected argument: {arg}\n",
};

}  // namespace

std::vector<cli_option> fit_option_table(fit_command_line& cl)
{
    using k = option_kind;
    return {
        {.name = "--json", .help = "one JSON object", .target = &cl.json},
        {.name = "--for",
         .kind = k::choice,
         .value = "PROGRAM",
         .help = "only the limb points: velmora takes XLO YLO XLW YLW (east, west),\n"
                 "velmora_phase takes XLN YLN XLS YLS (north, south)",
         .choices = "velmora|velmora_phase",
         .invalid = "velmora_fit: {name} must be velmora or velmora_phase, not {value}\n",
         .target = &cl.for_program},
        {.name = "--pa",
         .kind = k::number,
         .value = "DEG",
         .help = "position angle of the north pole, counterclockwise from up",
         .target = &cl.pa},
        {.name = "--flattening",
         .kind = k::number,
         .value = "F",
         .help = "fixes the polar radius at ra * (1 - F), 0 <= F < 1",
         .range = {0, 1, false, true},
         .range_text = "0 <= F < 1",
         .target = &cl.flattening},
        {.name = "--ithr",
         .kind = k::number,
         .value = "N",
         .help = "planet/sky threshold on the channel mean, 0...255",
         .range = {0, 255},
         .range_text = "0...255",
         .target = &cl.ithr},
        {.name = "--sun-pa",
         .kind = k::number,
         .value = "DEG",
         .help = "the Sun's side: the direction of the bright limb on the frame,\n"
                 "counterclockwise from up (with --phase)",
         .target = &cl.sun_pa},
        {.name = "--phase",
         .kind = k::number,
         .value = "DEG",
         .help = "the phase angle, 0...180 (with --sun-pa)",
         .range = {0, 180},
         .range_text = "0...180",
         .target = &cl.phase},
        {.name = "--planet",
         .kind = k::text,
         .value = "NAME",
         .help = "the Sun's side from the ephemeris at the frame's time (--time, the\n"
                 "FITS header or the file name)",
         .target = &cl.planet},
        {.name = "--time",
         .kind = k::text,
         .value = "UTC",
         .help = "the frame's time, YYYY-MM-DDTHH:MM[:SS], with --planet",
         .target = &cl.time},
        {.name = "--b0",
         .kind = k::number,
         .value = "DEG",
         .help = "with --planet instead of the time: the tilt B0, -90...90 (Saturn's rings\n"
                 "need it and the pole's --pa)",
         .range = {-90, 90},
         .range_text = "-90...90",
         .target = &cl.b0},
        {.name = "--north",
         .kind = k::number,
         .value = "DEG",
         .help = "celestial north on the frame, counterclockwise from up, with --planet\n"
                 "(default 0)",
         .target = &cl.north},
        {.name = "--help", .kind = k::help, .alias = "-h"},
    };
}

fit_parse parse_fit_command_line(int argc, char** argv, fit_command_line& cl, std::string& error)
{
    const std::vector<cli_option> table = fit_option_table(cl);
    const options_result r = read_options(table, fit_messages, argc, argv);
    if (r.outcome == options_outcome::help) return fit_parse::help;
    if (r.outcome != options_outcome::run) {
        error = r.message;
        return fit_parse::refused;
    }
    if (r.arguments.empty()) {
        error = "velmora_fit: missing IMGFILE\n";
        return fit_parse::refused;
    }
    cl.image = r.arguments[0];
    if (cl.sun_pa.has_value() != cl.phase.has_value()) {
        error = "velmora_fit: --sun-pa and --phase go together\n";
        return fit_parse::refused;
    }
    if (cl.planet.empty() && !cl.time.empty()) {
        error = "velmora_fit: --time needs --planet\n";
        return fit_parse::refused;
    }
    if (!cl.planet.empty() && cl.sun_pa) {
        error = "velmora_fit: give the Sun by --sun-pa and --phase or by --planet, not both\n";
        return fit_parse::refused;
    }
    return fit_parse::run;
}

fit_options fit_options_of(const fit_command_line& cl)
{
    fit_options o;
    o.pa_given = cl.pa.has_value();
    o.pa_deg = cl.pa.value_or(0);
    o.flattening_given = cl.flattening.has_value();
    o.flattening = cl.flattening.value_or(0);
    o.ithr_given = cl.ithr.has_value();
    o.ithr = cl.ithr.value_or(0);
    if (cl.sun_pa) {
        // The bright limb at the position angle on the frame: (-sin, -cos) in x right, y down.
        const double across = std::sin(*cl.phase * deg);
        o.sun_dx = -std::sin(*cl.sun_pa * deg) * across;
        o.sun_dy = -std::cos(*cl.sun_pa * deg) * across;
        o.sun_dz = std::cos(*cl.phase * deg);
    }
    return o;
}

fit_output output_of(const fit_command_line& cl)
{
    if (cl.for_program == 0) return fit_output::velmora;
    if (cl.for_program == 1) return fit_output::velmora_phase;
    return cl.json ? fit_output::json : fit_output::text;
}

std::string fit_usage_text()
{
    fit_command_line cl;
    return "usage: velmora_fit [--json] [--for velmora|velmora_phase] [--pa DEG] [--flattening F]\n"
           "                   [--ithr N] [--sun-pa DEG --phase DEG | --planet NAME [--time UTC]\n"
           "                   [--north DEG]] IMGFILE\n"
           "Fits the planet's limb in IMGFILE (PPM, PGM, PNG, TIFF, FITS or JPEG) and prints the "
           "disk's centre, radii, position angle,\n"
           "sky level, RMS residual and the limb points for the mapping programs.\n" +
           options_help(fit_option_table(cl), {2, 18});
}
