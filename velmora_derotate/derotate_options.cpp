#include "derotate_options.h"

#include <string_view>

#include "common_options.h"
#include "file_extension.h"
#include "photometry_options.h"
#include "weight_options.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace
{

// The output's format by its name's extension.
bool format_of_name(const std::string& path, output_format& format)
{
    const std::string ext = lower_extension(path);
    if (ext == "png") {
        format = output_format::png;
    } else if (ext == "tif" || ext == "tiff") {
        format = output_format::tiff;
    } else if (ext == "fits" || ext == "fit" || ext == "fts") {
        format = output_format::fits;
    } else if (ext == "ppm") {
        format = output_format::ppm;
    } else {
        return false;
    }
    return true;
}

// The options of the frame table a derotation takes: those that hold for
// every frame. A frame's time and disk are its own (FRAME@UTC, the fit),
// and its CM, B0, pa and Sun come from its time.
bool for_every_frame(const char* name)
{
    for (const char* n : {"--planet", "--system", "--north", "--flip", "--ithr", "--latitude"})
        if (std::string_view(name) == n) return true;
    return false;
}

}  // namespace

std::vector<cli_option> derotate_option_table(derotate_options& opt, derotate_option_words& words)
{
    using k = option_kind;
    std::vector<cli_option> table;
    for (const cli_option& o : frame_option_table(opt.frame))
        if (for_every_frame(o.name)) table.push_back(o);
    const std::vector<cli_option> own = {
        {.name = "--to",
         .kind = k::text,
         .value = "UTC",
         .help = "the instant, YYYY-MM-DDTHH:MM[:SS[.sss]] (default: the middle of\n"
                 "the earliest and the latest frame)",
         .section = "The instant:",
         .target = &opt.to},
        {.name = "--reference",
         .kind = k::whole,
         .value = "N",
         .help = "the frame whose size, disk and sky the output takes (1: the\n"
                 "first given; default the one nearest the instant, --rgb: green)",
         .range = {1, 1e9},
         .what = "Reference frame",
         .range_text = "a frame's number, 1 or more",
         .target = &opt.reference},
        {.name = "--max-span",
         .kind = k::number,
         .value = "MIN",
         .fallback = "120",
         .help = "refuse a frame more than MIN minutes from the instant",
         .range = {0, 1e6, true},
         .what = "Time span",
         .range_text = "minutes above 0",
         .target = &opt.max_span},
        {.name = "--rgb",
         .help = "three frames, red, green and blue: each derotated alone becomes\n"
                 "one channel",
         .target = &opt.rgb},
        in_section(power_option(&opt.rules.power,
                                "weight mu^K, mu the cosine of the emission angle in each frame"),
                   "Combination:"),
        max_emission_option(&opt.rules.max_emission),
        {.name = "--balance",
         .help = "fit a gain per frame and channel on the overlaps",
         .target = &opt.balance},
        beta_option(&opt.beta,
                    "the classic limb darkening (1 + B mu) / (1 + B): divided out at\n"
                    "each frame's mu, put back at the output's",
                    "0"),
        {.name = "--photometry",
         .kind = k::text,
         .value = "LAW",
         .help = "none, minnaert (k fitted to each frame) or minnaert:K[,KG,KB]:\n"
                 "Minnaert's law divided out at each frame's geometry, put back at\n"
                 "the output's",
         .target = &words.photometry},
        in_section(depth_option(&words.depth, "bits per sample of a .png or .tif (default 16)"),
                   "Output:"),
        json_option(&opt.json, "one JSON line on the standard output"),
        {.name = "--skip-bad",
         .help = "leave out, with a warning, a frame whose disk (or --photometry\n"
                 "minnaert law) can't be fitted",
         .target = &opt.skip_bad},
        threads_option(&opt.rules.threads,
                       "threads (default 0: one a core); the result is the same"),
        {.name = "--help", .kind = k::help, .help = "this text"},
    };
    table.insert(table.end(), own.begin(), own.end());
    return table;
}

derotate_parse parse_derotate_options(int argc, char** argv, derotate_options& opt,
                                      std::string& message)
{
    derotate_option_words words;
    opt.rules.threads = 0;
    const std::vector<cli_option> table = derotate_option_table(opt, words);
    const options_result r = read_options(table, named_value_messages, argc, argv);
    switch (r.outcome) {
        case options_outcome::help:
            return derotate_parse::help;
        case options_outcome::usage:
            return derotate_parse::usage;
        case options_outcome::refused:
            message = r.message;
            return derotate_parse::refused;
        case options_outcome::run:
            break;
    }
    finish_frame_options(opt.frame);
    if (!words.photometry.empty()) {
        std::string why;
        if (!parse_photometry_request(words.photometry, opt.photometry, why)) {
            message =
                "Option --photometry " + words.photometry + " is invalid (must be " + why + ").\n";
            return derotate_parse::refused;
        }
        if (opt.photometry.kind != law_kind::none && opt.beta > 0) {
            message = "Options --beta and --photometry name two laws: give one.\n";
            return derotate_parse::refused;
        }
    }
    if (!words.depth.empty()) {
        opt.depth = words.depth == "8" ? 8 : 16;
        opt.depth_given = true;
    }
    if (r.arguments.empty()) return derotate_parse::usage;
    opt.outfile = r.arguments[0];
    if (!format_of_name(opt.outfile, opt.format)) {
        message = "Output file " + opt.outfile +
                  " is refused (its name must end in .png, .tif, .fits or .ppm).\n";
        return derotate_parse::refused;
    }
    if (opt.depth_given && opt.format == output_format::fits) {
        message = "Output file " + opt.outfile +
                  " is FITS (32-bit float): --depth is for .png and .tif.\n";
        return derotate_parse::refused;
    }
    if (opt.format == output_format::ppm) {
        if (opt.depth_given && opt.depth == 16) {
            message =
                "Output file " + opt.outfile + " is 8-bit PPM: --depth 16 needs a .png or .tif.\n";
            return derotate_parse::refused;
        }
        opt.depth = 8;
    }
    opt.frames.assign(r.arguments.begin() + 1, r.arguments.end());
    if (opt.frames.empty()) {
        message = "No frames given after the output file " + opt.outfile + ".\n";
        return derotate_parse::refused;
    }
    if (opt.frame.request.planet.empty()) {
        message = "Option --planet is required (mercury, venus, mars, jupiter or saturn).\n";
        return derotate_parse::refused;
    }
    if (opt.rgb && opt.frames.size() != 3) {
        message = "Option --rgb takes exactly three frames (red, green, blue), not " +
                  std::to_string(opt.frames.size()) + ".\n";
        return derotate_parse::refused;
    }
    if (opt.rgb && opt.balance) {
        message =
            "Option --balance needs frames of one kind: with --rgb each frame is a channel of its "
            "own.\n";
        return derotate_parse::refused;
    }
    if (opt.reference && static_cast<size_t>(*opt.reference) > opt.frames.size()) {
        message = "Option --reference " + std::to_string(*opt.reference) +
                  " is out of range: " + std::to_string(opt.frames.size()) + " frame" +
                  (opt.frames.size() == 1 ? " is" : "s are") + " given.\n";
        return derotate_parse::refused;
    }
    return derotate_parse::run;
}

std::string derotate_usage_text(const char* argv0)
{
    derotate_options opt;
    derotate_option_words words;
    std::string t;
    t += "\nVelmora_Derotate " VELMORA_VERSION
         "   Frames taken minutes apart, turned to one instant and combined\n\n";
    t += "Syntax: ";
    t += argv0;
    t += " [options] <OUTFILE> <FRAME[@UTC]>...\n\n";
    t += "   OUTFILE: .png or .tif (16 bits unless --depth 8), .fits (32-bit float) or .ppm\n";
    t += "            (8 bits); a sidecar OUTFILE.json holds the instant and the frames\n";
    t += "   FRAME:   a frame (PPM, PGM, PNG, TIFF, JPEG or FITS), its time the UTC after @,\n";
    t += "            else its FITS DATE-OBS (+ EXPTIME/2), else a file name starting\n";
    t += "            YYYY-MM-DD-HHMM_T (T tenths of a minute)\n\n";
    t += options_help(derotate_option_table(opt, words), {3, 19});
    t += "\n";
    return t;
}
