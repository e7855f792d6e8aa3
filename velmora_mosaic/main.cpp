// velmora_mosaic: a night's maps of one planet combined into one map of the
// globe, each pixel a weighted mean (or the best) of the maps that see it.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "balance.h"
#include "blend.h"
#include "cli.h"
#include "map_emission.h"
#include "map_inputs.h"
#include "map_stream.h"
#include "mosaic_output.h"
#include "mosaic_report.h"
#include "replace_file.h"

namespace
{

constexpr const char* usage_text =
    "Usage: velmora_mosaic [options] OUTFILE MAP[:CM:B0] ...\n"
    "\n"
    "Combines maps of one planet on one grid into one map of the globe.\n"
    "A map made by velmora_map carries its geometry in its sidecar MAP.json and\n"
    "its no-data pixels in its alpha channel; any other map takes its central\n"
    "meridian and inclination after its name (map.ppm:CM:B0), is equatorial,\n"
    "and its black pixels are no data.\n"
    "\n"
    "   OUTFILE              the mosaic: .png (RGB with alpha) or .ppm (no data black),\n"
    "                        with a sidecar OUTFILE.json\n"
    "   --mode mean|best     weighted mean of the maps (default) or the pixel of the\n"
    "                        map with the largest weight\n"
    "   --power K            weight mu^K, mu the cosine of the emission angle (default 2)\n"
    "   --max-emission DEG   no weight beyond this emission angle (default 75)\n"
    "   --feather PX         weights rise over PX pixels from the edge of each map's\n"
    "                        coverage (default 6; 1: no feathering)\n"
    "   --balance            fit a gain per map and channel on the overlaps\n"
    "   --sources FILE       8-bit grey PNG or PGM: index of the map with the largest\n"
    "                        weight at each pixel (0: none)\n"
    "   --threads N          threads to use (default: all cores); the result is the same\n"
    "   --json               print one JSON object instead of the text lines\n"
    "   --help               this text\n";

const char* version_text = VELMORA_VERSION;

int fail(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    return 1;
}

bool file_exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool number_option(const char* name, const char* text, double lo, double hi, double& value,
                   std::string& error)
{
    if (text == nullptr) {
        error = std::string("Option ") + name + " needs a value.\n";
        return false;
    }
    if (!parse_number(text, value) || !(value >= lo && value <= hi)) {
        char line[160];
        std::snprintf(line, sizeof line, "Option %s %s is invalid (must be in range %g...%g).\n",
                      name, text, lo, hi);
        error = line;
        return false;
    }
    return true;
}

// A whole number 1...hi.
bool count_option(const char* name, const char* text, int hi, int& value, std::string& error)
{
    double v;
    if (!number_option(name, text, 1, hi, v, error)) return false;
    if (v != static_cast<int>(v)) {
        error = std::string("Option ") + name + " " + text + " must be a whole number.\n";
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

struct command_line {
    mosaic_settings settings;
    std::vector<std::string> maps;
    bool help = false;
};

bool parse_arguments(int argc, char** argv, command_line& cl, std::string& error)
{
    mosaic_settings& s = cl.settings;
    s.rules.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--help") {
            cl.help = true;
            return true;
        } else if (a == "--balance") {
            s.balance = true;
        } else if (a == "--json") {
            s.json = true;
        } else if (a == "--mode") {
            if (next != nullptr && std::strcmp(next, "mean") == 0) {
                s.mode = blend_mode::mean;
            } else if (next != nullptr && std::strcmp(next, "best") == 0) {
                s.mode = blend_mode::best;
            } else {
                error = "Option --mode must be mean or best.\n";
                return false;
            }
            i++;
        } else if (a == "--power") {
            if (!number_option("--power", next, 0, 16, s.rules.power, error)) return false;
            i++;
        } else if (a == "--max-emission") {
            if (!number_option("--max-emission", next, 1, 90, s.rules.max_emission, error))
                return false;
            i++;
        } else if (a == "--feather") {
            if (!count_option("--feather", next, max_feather, s.rules.feather, error)) return false;
            i++;
        } else if (a == "--threads") {
            if (!count_option("--threads", next, 256, s.rules.threads, error)) return false;
            i++;
        } else if (a == "--sources") {
            if (next == nullptr || !is_sources_name(next)) {
                error = "Option --sources needs a .png or .pgm file name.\n";
                return false;
            }
            s.sources = next;
            i++;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            error = "Unknown option " + a + ".\n";
            return false;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty()) {
        error = "No OUTFILE given.\n";
        return false;
    }
    s.outfile = positional[0];
    if (!is_mosaic_name(s.outfile)) {
        error = "OUTFILE " + s.outfile + " must end in .png or .ppm.\n";
        return false;
    }
    if (positional.size() < 2) {
        error = "No input maps.\n";
        return false;
    }
    cl.maps.assign(positional.begin() + 1, positional.end());
    return true;
}

// The output names must not be one of the inputs (nor each other).
bool outputs_apart(const mosaic_settings& s, const std::vector<map_input>& maps, std::string& error)
{
    const std::string sidecar = s.outfile + ".json";
    for (const map_input& m : maps) {
        for (const std::string* out : {&s.outfile, &s.sources, &sidecar}) {
            if (out->empty()) continue;
            if (*out == m.path || same_file(out->c_str(), m.path.c_str()) ||
                same_file(out->c_str(), (m.path + ".json").c_str())) {
                error = "Output " + *out + " is the input " + m.path + ".\n";
                return false;
            }
        }
    }
    if (!s.sources.empty() &&
        (s.sources == s.outfile || same_file(s.sources.c_str(), s.outfile.c_str()))) {
        error = "Option --sources " + s.sources + " is OUTFILE.\n";
        return false;
    }
    if (!s.sources.empty() && maps.size() > 255) {
        error = "Option --sources holds at most 255 maps.\n";
        return false;
    }
    return true;
}

// A map as a layer of the combination: its grid, wrapping in longitude when
// equatorial, and the emission cosines of the observation that made it.
layer_geometry map_layer(const map_sight& sight)
{
    return {sight.grid.width, sight.grid.height, sight.grid.layout == map_layout::equatorial,
            [&sight](int row, double* mu) { map_row_cosines(sight, row, mu); }};
}

// First pass of --balance: every map summarised in blocks, then the gains.
// The maps are read in the reverse of `order`, so that the second pass finds
// the first two it needs still in `slots`.
bool fit_balance(map_slots& slots, const std::vector<map_input>& maps,
                 const std::vector<int>& order, const map_grid& grid, const weight_rules& rules,
                 std::vector<channel_gains>& gains, std::string& error)
{
    std::vector<block_summary> summaries(maps.size());
    weight_scratch scratch;
    const std::vector<int> backwards(order.rbegin(), order.rend());
    const bool ok = stream_maps(
        slots, maps, backwards,
        [&](int k, const loaded_map& m) {
            const map_sight sight = make_map_sight(grid, maps[k].cm, maps[k].b0);
            const layer_geometry layer = map_layer(sight);
            prepare_weights(layer, m.pixels.data.data(), rules, scratch);
            summarize_blocks(m.pixels, layer_weigher(layer, rules, scratch), summaries[k],
                             rules.threads);
        },
        error);
    if (!ok) return false;
    // Fitted in the order of combination, so that the gains do not depend
    // on the order of the command line either.
    std::vector<block_summary> ordered;
    for (int k : order) ordered.push_back(std::move(summaries[k]));
    const balance_fit fit = fit_gains(ordered, 0.02 * 65535);
    gains.assign(maps.size(), channel_gains{1.0, 1.0, 1.0});
    for (size_t i = 0; i < order.size(); i++) gains[order[i]] = fit.gains[i];
    return true;
}

int run(const command_line& cl)
{
    const auto start = std::chrono::steady_clock::now();
    const mosaic_settings& s = cl.settings;
    std::string error;
    std::vector<map_input> maps(cl.maps.size());
    for (size_t k = 0; k < cl.maps.size(); k++)
        if (!describe_map(cl.maps[k], static_cast<int>(k) + 1, maps[k], error)) return fail(error);
    mosaic_result r;
    if (!common_grid(maps, r.grid, error)) return fail(error);
    if (!outputs_apart(s, maps, error)) return fail(error);
    for (const map_input& m : maps)
        if (m.depth == 16) r.depth = 16;

    const std::vector<int> order = combination_order(maps);
    r.gains.assign(maps.size(), channel_gains{1.0, 1.0, 1.0});
    map_slots slots;
    if (s.balance && !fit_balance(slots, maps, order, r.grid, s.rules, r.gains, error))
        return fail(error);

    blend_planes planes;
    start_blend(planes, r.grid.width, r.grid.height, s.mode, !s.sources.empty());
    r.covered.assign(maps.size(), 0);
    {
        weight_scratch scratch;
        const bool ok = stream_maps(
            slots, maps, order,
            [&](int k, const loaded_map& m) {
                const map_sight sight = make_map_sight(r.grid, maps[k].cm, maps[k].b0);
                const layer_geometry layer = map_layer(sight);
                r.covered[k] = prepare_weights(layer, m.pixels.data.data(), s.rules, scratch);
                add_map(planes, m.pixels, layer_weigher(layer, s.rules, scratch), r.gains[k].data(),
                        maps[k].index, s.rules.threads);
            },
            error);
        if (!ok) return fail(error);
    }
    slots = map_slots{};
    r.covered_total = covered_pixels(planes);

    // The files go out one after the other; when one fails, those this run
    // created are taken back, so that a failed run leaves no new file.
    std::vector<std::string> created;
    auto written = [&created](const std::string& path, bool existed, bool ok) {
        if (ok && !existed) created.push_back(path);
        if (!ok)
            for (const std::string& p : created) std::remove(p.c_str());
        return ok;
    };
    std::vector<uint16_t> samples;
    if (!s.sources.empty()) {
        source_indices(planes, samples);
        const bool existed = file_exists(s.sources);
        if (!written(s.sources, existed,
                     write_sources(s.sources, r.grid.width, r.grid.height, samples, error)))
            return fail(error);
    }
    finish_blend(planes, r.depth, mosaic_channels(s.outfile), samples, s.rules.threads);
    planes = blend_planes{};
    const bool existed = file_exists(s.outfile);
    if (!written(s.outfile, existed,
                 write_mosaic(s.outfile, r.grid.width, r.grid.height, r.depth, samples, error)))
        return fail(error);
    const std::string json = mosaic_json(maps, s, r, version_text);
    const std::string sidecar = s.outfile + ".json";
    if (!written(sidecar, file_exists(sidecar), write_text_file(sidecar, json + "\n", error)))
        return fail(error);

    if (s.json) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char tail[64];
        std::snprintf(tail, sizeof tail, ",\"status\":\"ok\",\"seconds\":%.3f}", seconds);
        std::printf("%s%s\n", json.substr(0, json.size() - 1).c_str(), tail);
    } else {
        std::fputs(mosaic_text(maps, s, r).c_str(), stdout);
        std::printf("Mosaic written to %s\n", s.outfile.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Planes of a megabyte and more go back to the system when freed, so
    // that the second pass of --balance does not stack on the first.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    if (argc < 2) {
        std::fputs(usage_text, stderr);
        return 1;
    }
    command_line cl;
    std::string error;
    if (!parse_arguments(argc, argv, cl, error)) return fail(error);
    if (cl.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    try {
        return run(cl);
    } catch (const std::bad_alloc&) {
        return fail("Out of memory.\n");
    }
}
