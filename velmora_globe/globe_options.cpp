#include "globe_options.h"

#include <string_view>

#include "common_options.h"
#include "file_extension.h"
#include "photometry_options.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace
{

bool picture_format_of(const std::string& path, picture_format& format)
{
    const std::string ext = lower_extension(path);
    if (ext == "png") format = picture_format::png;
    if (ext == "ppm") format = picture_format::ppm;
    return ext == "png" || ext == "ppm";
}

// "WxH": two whole numbers from 1 to 65535.
bool read_size(std::string_view text, int& width, int& height)
{
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    auto whole = [](std::string_view t, int& out) {
        if (t.empty() || t.size() > 5) return false;
        int v = 0;
        for (char c : t) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return v >= 1 && v <= 65535;
    };
    return whole(text.substr(0, x), width) && whole(text.substr(x + 1), height);
}

bool size_text(std::string_view text)
{
    int w, h;
    return read_size(text, w, h);
}

}  // namespace

std::vector<cli_option> globe_option_table(globe_options& opt, globe_option_words& words)
{
    using k = option_kind;
    static constexpr value_range sun_items[] = {{0, 360}, {-90, 90}};
    static constexpr value_range centre_items[] = {{-1e6, 1e6}, {-1e6, 1e6}};
    static constexpr value_range colour_items[] = {{0, 255}, {0, 255}, {0, 255}};
    return {
        {.name = "--cm",
         .kind = k::number,
         .value = "DEG",
         .help = "central meridian and inclination of the view (override --time)",
         .range = {0, 360},
         .what = "Central meridian",
         .range_text = "in range 0...360",
         .label = "--cm DEG, --b0 DEG",
         .section = "View:",
         .target = &opt.cm},
        {.name = "--b0",
         .kind = k::number,
         .value = "DEG",
         .range = {-90, 90},
         .what = "Inclination",
         .range_text = "in range -90...+90",
         .target = &opt.b0},
        {.name = "--planet",
         .kind = k::text,
         .value = "NAME",
         .help = "mercury, venus, mars, jupiter or saturn (default: the maps')",
         .target = &opt.planet},
        {.name = "--time",
         .kind = k::text,
         .value = "UTC",
         .help = "the view from the Earth then, YYYY-MM-DDTHH:MM[:SS[.sss]]:\n"
                 "CM in the maps' system, B0, P and the Sun",
         .target = &opt.time},
        {.name = "--system",
         .kind = k::choice,
         .value = "I|II|III",
         .help = "Jupiter's longitude system of maps that don't name it (default II)",
         .choices = "I|II|III",
         .any_case = true,
         .what = "Longitude system",
         .target = &opt.system},
        {.name = "--pa",
         .kind = k::number,
         .value = "DEG",
         .help = "the north pole on the picture, counterclockwise from up\n"
                 "(default 0; with --time north + P)",
         .range = {-180, 180},
         .what = "Position angle",
         .range_text = "in range -180...180",
         .target = &opt.pa},
        {.name = "--north",
         .kind = k::number,
         .value = "DEG",
         .fallback = "0",
         .help = "celestial north on the picture, with --time",
         .range = {-360, 360},
         .what = "Direction of north",
         .range_text = "in range -360...360",
         .target = &opt.north},
        {.name = "--sun",
         .kind = k::numbers,
         .value = "LON,LAT",
         .help = "sub-solar point: the night side black (default: from --time;\n"
                 "without, the whole disk lit)",
         .min_count = 2,
         .max_count = 2,
         .items = sun_items,
         .what = "Sub-solar point",
         .range_text = "LON,LAT with LON 0...360 and LAT -90...+90",
         .target = &words.sun},
        {.name = "--flattening",
         .kind = k::number,
         .value = "F",
         .help = "the body's flattening (default: the maps' or the planet's, else 0)",
         .range = {0, 0.99},
         .what = "Flattening",
         .range_text = "in range 0...0.99",
         .target = &opt.flattening},
        {.name = "--radius",
         .kind = k::number,
         .value = "PX",
         .help = "equatorial radius (default: one map pixel a picture pixel at\n"
                 "the disk centre)",
         .range = {0, 1e6, true},
         .what = "Radius",
         .range_text = "above 0 and at most 1000000",
         .section = "Picture:",
         .target = &opt.radius},
        {.name = "--size",
         .kind = k::text,
         .value = "WxH",
         .help = "picture size (default a square of side 2 ceil(1.1 radius))",
         .accept = size_text,
         .invalid = "Picture size {name} {value} is invalid (must be WxH, 1...65535 each).\n",
         .target = &words.size},
        {.name = "--centre",
         .kind = k::numbers,
         .value = "X,Y",
         .help = "disk centre (default the picture's centre, ((W-1)/2, (H-1)/2))",
         .min_count = 2,
         .max_count = 2,
         .items = centre_items,
         .what = "Disk centre",
         .range_text = "X,Y, each within 1000000 of 0",
         .target = &words.centre},
        depth_option(&words.depth, "bits per sample of a PNG picture (default: the maps')"),
        in_section(
            beta_option(&opt.beta, "classic limb darkening (1 + B mu) / (1 + B); 0: none", "0"),
            "Drawing:"),
        photometry_option(&words.photometry,
                          "Minnaert's law put back at the picture's geometry: minnaert (the k\n"
                          "the maps' records hold), minnaert:K or minnaert:KR,KG,KB; none\n"
                          "(default): the maps' values as they are"),
        {.name = "--grid",
         .kind = k::number,
         .value = "DEG",
         .help = "lines of latitude and longitude every DEG degrees",
         .range = {0, 180, true},
         .what = "Grid spacing",
         .range_text = "above 0 and at most 180",
         .target = &opt.grid},
        {.name = "--grid-colour",
         .kind = k::numbers,
         .value = "R,G,B",
         .help = "the grid's colour, 0...255 each (default white)",
         .min_count = 3,
         .max_count = 3,
         .items = colour_items,
         .what = "Grid colour",
         .range_text = "R,G,B, each 0...255",
         .target = &words.grid_rgb},
        {.name = "--frames",
         .kind = k::whole,
         .value = "N",
         .help = "N pictures of the turning planet; OUTFILE holds one %d field",
         .range = {1, 100000},
         .what = "Frame count",
         .range_text = "a whole number 1...100000",
         .section = "Animation:",
         .target = &opt.frames},
        {.name = "--step",
         .kind = k::number,
         .value = "DEG",
         .help = "CM advance from frame to frame (default 360 / N)",
         .range = {-360, 360},
         .what = "Step",
         .range_text = "in range -360...360",
         .target = &opt.step},
        {.name = "--interval",
         .kind = k::number,
         .value = "MIN",
         .help = "with --time: each frame the view at its own time, MIN apart",
         .range = {-1e6, 1e6},
         .what = "Interval",
         .range_text = "in range -1000000...1000000 minutes",
         .target = &opt.interval},
        json_option(&opt.json, "one JSON line a picture on the standard output"),
        threads_option(&opt.threads, "threads, 0: one a core; the same bytes for any N", "0"),
        {.name = "--help", .kind = k::help, .help = "this text"},
    };
}

namespace
{

globe_parse refuse(std::string& message, const std::string& text)
{
    message = text + "\n";
    return globe_parse::refused;
}

}  // namespace

globe_parse parse_globe_options(int argc, char** argv, globe_options& opt, std::string& message)
{
    globe_option_words words;
    const std::vector<cli_option> table = globe_option_table(opt, words);
    const options_result r = read_options(table, named_value_messages, argc, argv);
    switch (r.outcome) {
        case options_outcome::help:
            return globe_parse::help;
        case options_outcome::usage:
            return globe_parse::usage;
        case options_outcome::refused:
            message = r.message;
            return globe_parse::refused;
        case options_outcome::run:
            break;
    }
    if (!words.sun.empty()) opt.sun = sun_point{words.sun[1], words.sun[0]};
    if (!words.centre.empty()) {
        opt.centre_x = words.centre[0];
        opt.centre_y = words.centre[1];
    }
    if (!words.size.empty()) read_size(words.size, opt.width, opt.height);
    if (!words.depth.empty()) opt.depth = words.depth == "8" ? 8 : 16;
    if (!words.photometry.empty()) {
        std::string why;
        parse_photometry_request(words.photometry, opt.photometry, why);
        if (opt.photometry.kind != law_kind::none && opt.beta > 0) {
            message =
                "Options --beta and --photometry exclude each other: --beta puts back the "
                "classic law.\n";
            return globe_parse::refused;
        }
    }
    if (!words.grid_rgb.empty())
        for (int c = 0; c < 3; c++) opt.grid_rgb[c] = words.grid_rgb[c];

    if (r.arguments.empty()) return globe_parse::usage;
    opt.outfile = r.arguments[0];
    if (!picture_format_of(opt.outfile, opt.format))
        return refuse(message, "OUTFILE " + opt.outfile + " must end in .png or .ppm.");
    if (r.arguments.size() < 2) return refuse(message, "No map given after OUTFILE.");
    opt.maps.assign(r.arguments.begin() + 1, r.arguments.end());
    if (opt.format == picture_format::ppm && opt.depth == 16)
        return refuse(message, "OUTFILE " + opt.outfile + " is 8-bit PPM: --depth 16 needs .png.");
    if (opt.frames == 0 && (opt.step || opt.interval))
        return refuse(message, std::string("Option ") + (opt.step ? "--step" : "--interval") +
                                   " needs --frames.");
    if (opt.step && opt.interval) return refuse(message, "Give --step or --interval, not both.");
    if (opt.interval && opt.time.empty()) return refuse(message, "Option --interval needs --time.");
    return globe_parse::run;
}

std::string globe_usage_text()
{
    globe_options opt;
    globe_option_words words;
    std::string t =
        "Usage: velmora_globe [options] OUTFILE MAP...\n"
        "\n"
        "Draws maps back onto the planet's disk: the globe at any central meridian\n"
        "and tilt, with the night side, a grid, or as the frames of an animation.\n"
        "Each point of the globe takes the first MAP that has data there.\n"
        "\n";
    const help_layout layout = {3, 21};
    append_help_line(t, layout, "OUTFILE",
                     "the picture: .png (RGB and alpha, alpha 0 off the disk and\n"
                     "without data) or .ppm (8-bit, black); a sidecar OUTFILE.json");
    append_help_line(t, layout, "MAP",
                     "a map of velmora_map or velmora_mosaic (its sidecar MAP.json\n"
                     "gives its layout), or an equatorial PNG or PPM map without one\n"
                     "(360 / width degrees a pixel, planetographic, black no data)");
    t += options_help(globe_option_table(opt, words), layout);
    return t;
}
