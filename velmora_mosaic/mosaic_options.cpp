#include "mosaic_options.h"

#include <algorithm>
#include <thread>

#include "mosaic_output.h"
#include "weight_options.h"
#include "weights.h"

namespace
{

const option_messages mosaic_messages = {
    .unknown = "Unknown option {arg}.\n",
    .not_whole = "Option {name} {value} must be a whole number.\n",
};

bool sources_name(std::string_view name)
{
    return is_sources_name(std::string(name));
}

}  // namespace

std::vector<cli_option> mosaic_option_table(mosaic_settings& s, int& mode)
{
    using k = option_kind;
    return {
        {.name = "--mode",
         .kind = k::choice,
         .value = "mean|best",
         .help = "weighted mean of the maps (default) or the pixel of the\n"
                 "map with the largest weight",
         .choices = "mean|best",
         .invalid = "Option {name} must be mean or best.\n",
         .missing = "Option {name} must be mean or best.\n",
         .target = &mode},
        power_option(&s.rules.power, "weight mu^K, mu the cosine of the emission angle"),
        max_emission_option(&s.rules.max_emission),
        {.name = "--feather",
         .kind = k::whole,
         .value = "PX",
         .help = "weights rise over PX pixels from the edge of each map's\n"
                 "coverage (default 6; 1: no feathering)",
         .range = {1, max_feather},
         .target = &s.rules.feather},
        {.name = "--balance",
         .help = "fit a gain per map and channel on the overlaps",
         .target = &s.balance},
        {.name = "--photometry",
         .help = "fit Minnaert's law to the night (the maps' records give their\n"
                 "geometry) and carry every map to it",
         .target = &s.photometry},
        {.name = "--sources",
         .kind = k::text,
         .value = "FILE",
         .help = "8-bit grey PNG or PGM: index of the map with the largest\n"
                 "weight at each pixel (0: none)",
         .accept = sources_name,
         .invalid = "Option {name} needs a .png or .pgm file name.\n",
         .missing = "Option {name} needs a .png or .pgm file name.\n",
         .target = &s.sources},
        {.name = "--threads",
         .kind = k::whole,
         .value = "N",
         .help = "threads to use (default: all cores); the result is the same",
         .range = {1, 256},
         .target = &s.rules.threads},
        {.name = "--json",
         .help = "print one JSON object instead of the text lines",
         .target = &s.json},
        {.name = "--help", .kind = k::help, .help = "this text"},
    };
}

mosaic_parse parse_mosaic_command_line(int argc, char** argv, mosaic_command_line& cl,
                                       std::string& error)
{
    mosaic_settings& s = cl.settings;
    s.rules.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int mode = 0;
    const std::vector<cli_option> table = mosaic_option_table(s, mode);
    const options_result r = read_options(table, mosaic_messages, argc, argv);
    if (r.outcome == options_outcome::help) return mosaic_parse::help;
    if (r.outcome != options_outcome::run) {
        error = r.message;
        return mosaic_parse::refused;
    }
    s.mode = mode == 1 ? blend_mode::best : blend_mode::mean;
    if (r.arguments.empty()) {
        error = "No OUTFILE given.\n";
        return mosaic_parse::refused;
    }
    s.outfile = r.arguments[0];
    if (!is_mosaic_name(s.outfile)) {
        error = "OUTFILE " + s.outfile + " must end in .png or .ppm.\n";
        return mosaic_parse::refused;
    }
    if (r.arguments.size() < 2) {
        error = "No input maps.\n";
        return mosaic_parse::refused;
    }
    cl.maps.assign(r.arguments.begin() + 1, r.arguments.end());
    return mosaic_parse::run;
}

std::string mosaic_usage_text()
{
    std::string t =
        "Usage: velmora_mosaic [options] OUTFILE MAP[:CM:B0] ...\n"
        "\n"
        "Combines maps of one planet on one grid into one map of the globe.\n"
        "A map made by velmora_map carries its geometry in its sidecar MAP.json and\n"
        "its no-data pixels in its alpha channel; any other map takes its central\n"
        "meridian and inclination after its name (map.ppm:CM:B0), is equatorial,\n"
        "and its black pixels are no data.\n"
        "\n";
    const help_layout layout = {3, 21};
    append_help_line(t, layout, "OUTFILE",
                     "the mosaic: .png (RGB with alpha) or .ppm (no data black),\n"
                     "with a sidecar OUTFILE.json");
    mosaic_settings s;
    int mode = 0;
    t += options_help(mosaic_option_table(s, mode), layout);
    return t;
}
