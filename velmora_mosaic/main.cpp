// velmora_mosaic: a night's maps of one planet combined into one map of the
// globe, each pixel a weighted mean (or the best) of the maps that see it.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "balance.h"
#include "blend.h"
#include "map_emission.h"
#include "map_files.h"
#include "map_inputs.h"
#include "map_stream.h"
#include "mosaic_options.h"
#include "mosaic_output.h"
#include "mosaic_report.h"
#include "night_law_fit.h"
#include "replace_file.h"
#include "resource_guard.h"

namespace
{

const char* version_text = VELMORA_VERSION;

int fail(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    return 1;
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

// The maps as the mosaic takes them: as they are, or (--photometry) carried
// from the law each was divided by to the night's.
struct map_law {
    bool active = false;
    photometric_law wanted;
    std::vector<map_angles> angles;  // per map, command-line order
    const map_raster& pixels(const std::vector<map_input>& maps, int k, const loaded_map& m,
                             map_raster& copy) const
    {
        if (!active) return m.pixels;
        copy = m.pixels;
        recorrect_map(copy, angles[k], maps[k].applied, wanted);
        return copy;
    }
};

// The first pass of --photometry: each map's places summarised, then the
// night's law. Every map must say where the Sun stood.
bool fit_night(map_slots& slots, const std::vector<map_input>& maps, const std::vector<int>& order,
               const map_grid& grid, map_law& law, mosaic_result& r, std::string& error,
               int threads)
{
    law.angles.clear();
    for (const map_input& m : maps) {
        if (!(m.sidecar || m.embedded) || !m.sun) {
            error = "Map " + m.path +
                    " has no record of the Sun's direction: --photometry needs the sidecars "
                    "velmora_map writes with the planet's ephemeris or --sun.\n";
            return false;
        }
        law.angles.push_back(make_map_angles(grid, m.latitude, m.flattening, m.cm, m.b0, *m.sun));
    }
    night_cells cells = start_night_cells(grid);
    const bool ok = stream_maps(
        slots, maps, order,
        [&](int k, const loaded_map& m) {
            // Clear of the frame's limb by its seeing.
            const map_input& in = maps[k];
            const double margin = seeing_margin(in.seeing.has_value(), in.seeing.value_or(0));
            cells.seeing_bias =
                std::max(cells.seeing_bias, seeing_bias(in.seeing.value_or(2), in.disk_radius));
            add_night_map(cells, k, m.pixels, law.angles[k], in.applied,
                          margin_cosine(in.disk_radius, margin),
                          margin_cosine(in.disk_radius, 2 * margin));
        },
        threads, error);
    if (!ok) return false;
    const night_law_fit fit = fit_night_law(cells);
    if (fit.status != law_fit_status::ok) {
        error = "Photometry of the night can't be fitted: " + fit.reason +
                "; combine the maps as they are (without --photometry).\n";
        return false;
    }
    photometry_record p;
    p.law = law_kind::minnaert;
    p.fitted = true;
    law.wanted.kind = law_kind::minnaert;
    for (int c = 0; c < 3; c++) {
        p.k[c] = law.wanted.k[c] = fit.channel[c].k;
        p.k_error[c] = fit.channel[c].k_error;
        p.a[c] = fit.channel[c].a;
    }
    law.active = true;
    r.photometry = p;
    r.photometry_places = fit.places;
    return true;
}

// First pass of --balance: every map summarised in blocks, then the gains.
// The maps are read in the reverse of `order`, so that the second pass finds
// the first it needs still in `slots`.
bool fit_balance(map_slots& slots, const std::vector<map_input>& maps,
                 const std::vector<int>& order, const map_grid& grid, const weight_rules& rules,
                 const map_law& law, std::vector<channel_gains>& gains, std::string& error)
{
    map_raster copy;
    std::vector<block_summary> summaries(maps.size());
    weight_scratch scratch;
    const std::vector<int> backwards(order.rbegin(), order.rend());
    const bool ok = stream_maps(
        slots, maps, backwards,
        [&](int k, const loaded_map& m) {
            const map_sight sight =
                make_map_sight(grid, maps[k].cm, maps[k].b0, maps[k].latitude, maps[k].flattening);
            const layer_geometry layer = map_layer(sight);
            const map_raster& pixels = law.pixels(maps, k, m, copy);
            prepare_weights(layer, pixels.data.data(), rules, scratch);
            summarize_blocks(pixels, layer_weigher(layer, rules, scratch), summaries[k],
                             rules.threads);
        },
        rules.threads, error);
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

int run(const mosaic_command_line& cl)
{
    const auto start = std::chrono::steady_clock::now();
    const mosaic_settings& s = cl.settings;
    std::string error;
    std::vector<map_input> maps(cl.maps.size());
    for (size_t k = 0; k < cl.maps.size(); k++)
        if (!describe_map(cl.maps[k], static_cast<int>(k) + 1, maps[k], error)) return fail(error);
    for (const map_input& m : maps)
        if (!m.note.empty()) std::fprintf(stderr, "%s\n", m.note.c_str());
    mosaic_result r;
    if (!common_grid(maps, r.grid, error)) return fail(error);
    if (!outputs_apart(s, maps, error)) return fail(error);
    for (const map_input& m : maps)
        if (m.depth == 16) r.depth = 16;

    const std::vector<int> order = combination_order(maps);
    r.gains.assign(maps.size(), channel_gains{1.0, 1.0, 1.0});
    map_slots slots;
    map_law law;
    if (s.photometry && !fit_night(slots, maps, order, r.grid, law, r, error, s.rules.threads))
        return fail(error);
    if (s.balance && !fit_balance(slots, maps, order, r.grid, s.rules, law, r.gains, error))
        return fail(error);

    blend_planes planes;
    r.covered.assign(maps.size(), 0);
    {
        weight_scratch scratch;
        map_raster copy;
        const bool ok = stream_maps(
            slots, maps, order,
            [&](int k, const loaded_map& loaded) {
                const map_raster& pixels = law.pixels(maps, k, loaded, copy);
                // The planes are sized once a map has shown that it holds
                // what its header promised.
                if (planes.width == 0)
                    start_blend(planes, r.grid.width, r.grid.height, s.mode, !s.sources.empty());
                const map_sight sight = make_map_sight(r.grid, maps[k].cm, maps[k].b0,
                                                       maps[k].latitude, maps[k].flattening);
                const layer_geometry layer = map_layer(sight);
                r.covered[k] = prepare_weights(layer, pixels.data.data(), s.rules, scratch);
                add_map(planes, pixels, layer_weigher(layer, s.rules, scratch), r.gains[k].data(),
                        maps[k].index, s.rules.threads);
            },
            s.rules.threads, error);
        if (!ok) return fail(error);
    }
    slots = map_slots{};
    r.covered_total = covered_pixels(planes);

    // The mosaic, its sidecar and the source plane go out together: a
    // failure leaves every old file as it was.
    raster_vector<uint16_t> indices;
    std::vector<file_output> extra;
    if (!s.sources.empty()) {
        source_indices(planes, indices);
        extra.push_back(
            sources_output(s.sources, r.grid.width, r.grid.height, indices, s.rules.threads));
    }
    // An 8-bit mosaic is finished in bytes.
    raster_vector<uint16_t> samples;
    raster_vector<uint8_t> bytes;
    const int channels = mosaic_channels(s.outfile);
    if (r.depth == 8)
        finish_blend(planes, channels, bytes, s.rules.threads);
    else
        finish_blend(planes, r.depth, channels, samples, s.rules.threads);
    planes = blend_planes{};
    json_members record = mosaic_members(maps, s, r, version_text, mosaic_record::in_mosaic);
    json_members sidecar = mosaic_members(maps, s, r, version_text, mosaic_record::sidecar);
    const map_pixels pixels{r.grid.width,
                            r.grid.height,
                            r.depth,
                            channels,
                            r.depth == 8 ? nullptr : samples.data(),
                            r.depth == 8 ? bytes.data() : nullptr};
    const map_file_format format = channels == 4 ? map_file_format::png : map_file_format::ppm;
    if (!write_map_files(s.outfile, format, pixels, record, s.rules.threads, error, extra,
                         &sidecar))
        return fail(error);

    if (s.json) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s\n", json_object(mosaic_line(sidecar, seconds)).c_str());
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
        std::fputs(mosaic_usage_text().c_str(), stderr);
        return 1;
    }
    return run_within_resources(
        [&] {
            mosaic_command_line cl;
            std::string error;
            switch (parse_mosaic_command_line(argc, argv, cl, error)) {
                case mosaic_parse::help:
                    std::fputs(mosaic_usage_text().c_str(), stdout);
                    return 0;
                case mosaic_parse::refused:
                    return fail(error);
                case mosaic_parse::run:
                    break;
            }
            return run(cl);
        },
        [] { return fail(memory_failed_line); });
}
