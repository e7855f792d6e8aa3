// velmora_map: one frame of a planet to a map, with the geometry from the
// time of the frame.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "angles.h"
#include "clipped_disk.h"
#include "find_disk.h"
#include "frame.h"
#include "frame_law_fit.h"
#include "frame_orientation.h"
#include "frame_source.h"
#include "json_text.h"
#include "limb_blur.h"
#include "map_files.h"
#include "map_metadata.h"
#include "map_options.h"
#include "project_body_map.h"
#include "project_frame.h"
#include "read_map_image.h"
#include "replace_file.h"
#include "resolve_observation.h"
#include "resource_guard.h"
#include "view_direction.h"

namespace
{

using clock_type = std::chrono::steady_clock;

// Largest map accepted: as many pixels as the readers take (1 GiB of
// 16-bit RGBA samples), so that velmora_mosaic reads every map made.
constexpr double max_map_pixels = static_cast<double>(max_pixels);

// A disk with more of its pixels at the format's white than this is
// overexposed enough to say so.
constexpr double max_clipped_fraction = 0.01;

struct run_context {
    map_options opt;
    clock_type::time_point start;
    std::vector<std::string> warnings;  // each also on the standard error stream
};

// A warning: on the standard error stream now, in the --json line at the end.
void warn(run_context& ctx, const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    ctx.warnings.push_back(line);
}

std::string warnings_array(const run_context& ctx)
{
    std::vector<std::string> items;
    for (const std::string& w : ctx.warnings) items.push_back(json_string(w));
    return json_array(items);
}

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// A map a run finished: it carries its record, and its sidecar is the same
// record (not another run's); `record` then holds the record's members.
bool finished_map(const std::string& path, json_members& record)
{
    map_image_info info;
    std::string message;
    map_record r;
    if (!read_map_info(path.c_str(), info, message) ||
        read_map_record(path, info, r, message) != record_read::found || !r.embedded ||
        !r.sidecar_agrees)
        return false;
    record = metadata_members(r.meta);
    record.emplace_back("run_id", json_string(r.meta.run_id));
    return true;
}

// Whether any pixel of the map holds data (alpha above 0).
template <class Sample>
bool holds_data(const rgba_raster<Sample>& map)
{
    const size_t n = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
    for (size_t p = 0; p < n; p++)
        if (map.samples[4 * p + 3] != 0) return true;
    return false;
}

// Why a map came out without a pixel of data.
std::string no_data_message(const map_options& opt, int width, int height, const frame_disk& d)
{
    const bool off_frame = d.x + d.ra < -0.5 || d.x - d.ra > width - 0.5 || d.y + d.ra < -0.5 ||
                           d.y - d.ra > height - 0.5;
    if (off_frame)
        return "Map of " + opt.imgfile + " has no data: the disk lies outside the frame.\n";
    return "Map of " + opt.imgfile +
           " has no data: no map pixel falls on the part of the disk mapped (choose a smaller "
           "--gpp, or a larger --delta).\n";
}

std::string without_line_end(std::string s)
{
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

int fail(const run_context& ctx, const std::string& message)
{
    std::fputs(message.c_str(), stderr);
    if (ctx.opt.json) {
        const json_members m = {{"status", json_string("failed")},
                                {"error", json_string(without_line_end(message))},
                                {"image", json_string(ctx.opt.imgfile)},
                                {"map", json_string(ctx.opt.mapfile)},
                                {"warnings", warnings_array(ctx)},
                                {"seconds", json_number(seconds_since(ctx.start))}};
        std::printf("%s\n", json_object(m).c_str());
    }
    return 1;
}

// Whether the frame shows the planet the way the geometry says: the outline's
// axis (an oblate planet) and the lit limb (a phase large enough to show it).
// A frame that doesn't is refused, unless --no-orientation-check: then a
// warning says so. False with the message; `reversed` tells whether the
// lighting is reversed.
template <class Frame>
bool check_frame_orientation(run_context& ctx, const Frame& f, const observation& g,
                             const located_disk& disk, const frame_navigation& nav, int threads,
                             bool& reversed, std::string& message)
{
    reversed = false;
    const map_options& opt = ctx.opt;
    char line[1024];
    const auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", v);
        return std::string(text);
    };
    if (disk.fitted_axis_pa) {
        if (!opt.no_orientation_check) {
            message = "Frame " + opt.imgfile + ": the disk's axis is fitted at " +
                      number(*disk.fitted_axis_pa) + " deg, the position angle used is " +
                      number(g.pa) +
                      " deg (the frame is turned another way, or mirrored); give --pa " +
                      number(*disk.fitted_axis_pa) +
                      " or the --north that puts the axis there, --flip for a mirrored frame, "
                      "or --no-orientation-check to map it as given.\n";
            return false;
        }
    }
    for (const std::string& w : disk.warnings) warn(ctx, w);
    if (!g.sun) return true;
    const orientation_evidence e = check_orientation(f, nav, threads);
    reversed = e.reversed;
    if (!e.reversed) return true;
    std::snprintf(line, sizeof line,
                  "Frame %s is lit on the side the geometry puts away from the Sun (phase %.1f "
                  "deg, the lighting across the central meridian reversed: %.2f): it looks "
                  "turned by 180 degrees or mirrored; give --north %s (or --pa %s) for a frame "
                  "turned over, --flip for a mirrored one",
                  opt.imgfile.c_str(), e.phase_deg, e.fit,
                  number(normalized_angle(g.north + 180)).c_str(),
                  number(normalized_angle(g.pa + 180)).c_str());
    if (!opt.no_orientation_check) {
        message = std::string(line) + ", or --no-orientation-check to map it as given.\n";
        return false;
    }
    warn(ctx, "Warning: " + std::string(line) + "; mapped as given (--no-orientation-check).");
    return true;
}
// About one map pixel a frame pixel at the disk centre, 360/GPP and 180/GPP
// whole numbers.
double default_gpp(double ra)
{
    double n = 2 * std::round(std::numbers::pi * ra);
    if (n < 2) n = 2;
    return 360 / n;
}

// The law the map divides out, and the sidecar's record of it.
struct map_photometry {
    photometric_law law;
    photometry_record record;
};

// The law asked for: --beta the classic one; --photometry as asked; by
// default Minnaert's law fitted to the frame when the planet and the Sun are
// known (--planet with the frame's time, or --sun), none otherwise.
photometry_request wanted_photometry(const map_options& opt, const observation& g)
{
    photometry_request r;
    if (opt.beta_given) {
        r.kind = law_kind::linear;
        r.fit = false;
    } else if (opt.photometry_given) {
        r = opt.photometry;
    } else if (g.planet.empty() || !g.sun) {
        r.kind = law_kind::none;
        r.fit = false;
    }
    return r;
}

// The law the map divides out (wanted_photometry), Minnaert's fitted to the
// frame `f` where it is to be fitted; `f` is not read for another law.
bool choose_photometry(const map_options& opt, const observation& g, const frame& f,
                       const located_disk& disk, int threads, map_photometry& out,
                       std::string& message)
{
    out = map_photometry{};
    const photometry_request r = wanted_photometry(opt, g);
    if (r.kind == law_kind::linear) {
        out.law.kind = out.record.law = law_kind::linear;
        out.law.beta = out.record.beta = opt.beta;
        return true;
    }
    if (r.kind == law_kind::none) return true;
    if (!g.sun) {
        message = "Photometry " + photometry_request_text(r) +
                  " needs the Sun's direction: give --planet with the frame's time, or "
                  "--sun LON,LAT (--photometry none maps without a law).\n";
        return false;
    }
    out.law.kind = out.record.law = law_kind::minnaert;
    if (!r.fit) {
        for (int c = 0; c < 3; c++) out.law.k[c] = out.record.k[c] = r.k[c];
        return true;
    }
    const frame_navigation n =
        make_navigation(disk.disk, g, planet_body(g.planet, disk.disk, g.b0));
    frame_law_rules rules;
    rules.banded = banded_planet(g.planet);
    rules.threads = threads;
    const frame_law_fit fit = fit_frame_law(f, n, rules);
    if (fit.status != law_fit_status::ok) {
        message = "Photometry of " + opt.imgfile + " can't be fitted: " + fit.reason +
                  "; give --photometry minnaert:K with a k of your own, or --photometry none.\n";
        return false;
    }
    out.law = fitted_law(fit);
    out.record.fitted = true;
    for (int c = 0; c < 3; c++) {
        out.record.k[c] = fit.channel[c].k;
        out.record.k_error[c] = fit.channel[c].k_error;
        out.record.a[c] = fit.channel[c].a;
    }
    return true;
}

// What the sidecar records of the run.
map_metadata record_of(const map_options& opt, const observation& g, const located_disk& d,
                       const body_model& body, const photometry_record& photometry,
                       const limb_blur& seeing, double gpp, int width, int height, int depth)
{
    map_metadata m;
    m.planet = g.planet;
    m.system = g.system;
    m.layout = opt.projection;
    m.gpp = gpp;
    if (opt.projection != map_layout::equatorial) m.min_lat = opt.min_lat;
    m.latitude = opt.frame.latitude;
    m.flattening = body.flattening;
    frame_record f;
    f.view = g;
    f.flip = opt.frame.flip;
    f.delta = opt.delta;
    f.beta = opt.beta;
    f.disk = {d.disk.x, d.disk.y, d.disk.ra, d.disk.rp, d.fitted, d.rms};
    if (seeing.measured) f.seeing = seeing.sigma;
    f.image = opt.imgfile;
    m.frame = f;
    m.width = width;
    m.height = height;
    m.depth = depth;
    m.photometry = photometry;
    m.version = "velmora_map " VELMORA_VERSION;
    return m;
}

frame_map_params make_view(const map_options& opt, const observation& g, const located_disk& d,
                           double gpp)
{
    frame_map_params v;
    v.layout = opt.projection;
    v.cm = g.cm;
    v.b0 = g.b0 * deg_to_rad;
    v.delta = opt.delta * deg_to_rad;
    v.gpp = gpp;
    v.beta = opt.beta;
    const double pa = g.pa * deg_to_rad;
    v.disk = {d.disk.x, d.disk.y, d.disk.ra, d.disk.rp, std::cos(pa), std::sin(pa)};
    if (g.sun) {
        v.sun_known = true;
        view_direction(v.cm, v.b0, g.sun->lat, g.sun->lon, v.sun);
    }
    v.pole_mark = opt.pole_mark;
    return v;
}

int run(run_context& ctx)
{
    const map_options& opt = ctx.opt;
    std::string message;
    const observation_request& request = opt.frame.request;
    if (!check_observation_request(request, message)) return fail(ctx, message);
    const std::string sidecar = opt.mapfile + ".json";
    if (same_file(opt.imgfile.c_str(), opt.mapfile.c_str()) ||
        same_file(opt.imgfile.c_str(), sidecar.c_str()))
        return fail(
            ctx, "Map file " + opt.mapfile + " would overwrite the frame " + opt.imgfile + ".\n");
    if (opt.skip_existing) {
        json_members done;
        if (finished_map(opt.mapfile, done)) {
            remove_stale_temporaries(opt.mapfile);
            remove_stale_temporaries(sidecar);
            if (opt.json) {
                done.emplace(done.begin(), "status", json_string("skipped"));
                done.emplace_back("map", json_string(opt.mapfile));
                done.emplace_back("seconds", json_number(seconds_since(ctx.start)));
                std::printf("%s\n", json_object(done).c_str());
            }
            return 0;
        }
    }

    int threads = opt.threads;
    if (threads == 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    if (threads < 1) threads = 1;
    // The frame decoded once: the fit, the checks, the photometry and the
    // 16-bit maps read it at full precision, the 8-bit maps the classic
    // store made of it.
    frame_source src;
    if (!read_frame_source(opt.imgfile.c_str(), opt.frame.flip, src, message))
        return fail(ctx, message);
    const int frame_width = src.decoded.width, frame_height = src.decoded.height;

    observation g;
    std::vector<std::string> time_warnings;
    const bool resolved =
        resolve_observation(request, {opt.imgfile, src.decoded.date_obs, src.decoded.exptime}, g,
                            message, &time_warnings);
    for (const std::string& w : time_warnings) warn(ctx, w);
    if (!resolved) return fail(ctx, message);
    const int depth = opt.format == map_format::ppm ? 8
                      : opt.depth                   ? opt.depth
                                                    : depth_of(src.decoded);
    // An 8-bit map of a file of bytes, its disk given (not fitted) and no
    // Minnaert's law to fit or divide out, is made of the 8-bit store alone,
    // which holds the frame's samples: the checks on the disk look at it, and
    // no full-precision frame is made. (Neither a given disk nor another law
    // reads the frame.)
    const bool store_only = depth == 8 && store_is_frame(src) &&
                            disk_request_of(opt.frame, opt.imgfile).given &&
                            wanted_photometry(opt, g).kind != law_kind::minnaert;
    const rgb_image* store = store_only ? &store8(src, threads) : nullptr;
    const frame& f = store_only ? src.full : full_frame(src, threads);

    located_disk disk;
    bool lit_elsewhere = false;
    if (!find_disk(f, g, disk_request_of(opt.frame, opt.imgfile), disk, message)) {
        // At a phase the disk is fitted on the side the geometry lights: a
        // frame turned or mirrored shows no limb there. Fitted with the Sun
        // on the other side, its disk lets the lighting say so.
        observation other = g;
        other.pa = normalized_angle(g.pa + 180);
        std::string unused;
        if (!g.sun || !find_disk(f, other, disk_request_of(opt.frame, opt.imgfile), disk, unused))
            return fail(ctx, message);
        lit_elsewhere = true;
    }
    {
        const frame_navigation nav =
            make_navigation(disk.disk, g, planet_body(g.planet, disk.disk, g.b0));
        bool reversed = false;
        if (!(store ? check_frame_orientation(ctx, *store, g, disk, nav, threads, reversed, message)
                    : check_frame_orientation(ctx, f, g, disk, nav, threads, reversed, message)))
            return fail(ctx, message);
        // A disk found only with the Sun elsewhere, in a frame whose
        // lighting doesn't show the side: the fit's own message stands.
        if (lit_elsewhere && !reversed && !opt.no_orientation_check) return fail(ctx, message);
        const double clipped =
            store ? clipped_fraction(*store, nav, threads) : clipped_fraction(f, nav, threads);
        if (clipped > max_clipped_fraction) {
            char line[512];
            std::snprintf(line, sizeof line,
                          "Warning: %s: %.1f %% of the disk's pixels are at the format's white "
                          "(overexposed): the map is flat there.",
                          opt.imgfile.c_str(), 100 * clipped);
            warn(ctx, line);
        }
    }

    const double gpp = opt.gpp ? *opt.gpp : default_gpp(disk.disk.ra);
    const frame_map_params view = make_view(opt, g, disk, gpp);
    int width = 0, height = 0;
    frame_map_size(view, opt.min_lat, width, height);
    if (width < 1 || height < 1 || static_cast<double>(width) * height > max_map_pixels)
        return fail(ctx, "Map of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels can't be made: choose another --gpp" +
                             (view.layout == map_layout::equatorial ? "" : " or --min-lat") +
                             ".\n");

    map_photometry photometry;
    if (!choose_photometry(opt, g, f, disk, threads, photometry, message))
        return fail(ctx, message);
    // The seeing, for the record: a fit of the law to the night keeps its
    // margin from the limb by it.
    const frame_navigation seen =
        make_navigation(disk.disk, g, planet_body(g.planet, disk.disk, g.b0));
    const limb_blur seeing =
        store ? measure_limb_blur(*store, seen, threads) : measure_limb_blur(f, seen, threads);
    const bool minnaert = photometry.law.kind == law_kind::minnaert;
    // The body the map's rows stand on: the classic stretched sphere, or the
    // spheroid (for a round one the classic projection is the same map).
    // Minnaert's law is divided out on the body's own path, either way.
    const body_model body = planet_body(g.planet, disk.disk, g.b0);
    const bool classic_latitude = opt.frame.latitude == latitude_kind::classic;
    const bool classic =
        !minnaert && (classic_latitude || (body.flattening == 0 && body.ring_outer == 0 &&
                                           disk.disk.rp == disk.disk.ra));
    body_map_setup setup;
    if (!classic) {
        body_model shape = body;
        if (classic_latitude) shape.shape = body_shape::stretched_sphere;
        setup.grid = make_map_grid(opt.projection, gpp, opt.min_lat);
        setup.latitude = opt.frame.latitude;
        setup.nav = make_navigation(disk.disk, g, shape);
        setup.delta_deg = opt.delta;
        setup.beta = opt.beta;
        setup.law = photometry.law;
        setup.pole_mark = opt.pole_mark;
    }
#ifdef __GLIBC__
    malloc_trim(0);  // the fit's working memory back before the store and the map are made
#endif

    json_members members = metadata_members(
        record_of(opt, g, disk, body, photometry.record, seeing, gpp, width, height, depth));
    const map_file_format format =
        opt.format == map_format::png ? map_file_format::png : map_file_format::ppm;
    // The map is filled while it is written (a PPM's rows go out as they
    // are final); the frame's memory goes back once the map holds it all.
    bool written = false;
    if (depth == 16) {
        rgba_map map;
        if (!make_rgba_raster(width, height, 16, map)) return fail(ctx, memory_failed_line);
        written = write_map_files_as_filled(
            opt.mapfile, format, {width, height, 16, 4, map.samples.data()},
            [&](const map_rows_handed& handed) {
                if (classic)
                    project_frame(view, f, map, threads, handed);
                else
                    project_body(setup, f, map, threads, handed);
                release_samples(src);
                return holds_data(map);
            },
            members, threads, message);
    } else {
        rgba8_map map;
        if (!make_rgba_raster(width, height, 8, map)) return fail(ctx, memory_failed_line);
        // The classic 8-bit store, as velmora reads the same file; the map
        // is made of it alone. Minnaert's law reads the frame.
        const rgb_image& store = minnaert ? src.store : store8(src, threads);
        written = write_map_files_as_filled(
            opt.mapfile, format, {width, height, 8, 4, nullptr, map.samples.data()},
            [&](const map_rows_handed& handed) {
                if (minnaert)
                    project_body(setup, f, map, threads, handed);
                else if (classic)
                    project_frame(view, store, map, threads, handed);
                else
                    project_body(setup, store, map, threads, handed);
                release_samples(src);
                return holds_data(map);
            },
            members, threads, message);
    }
    if (!written)
        return fail(ctx, message.empty()
                             ? no_data_message(opt, frame_width, frame_height, disk.disk)
                             : message);

    if (opt.json) {
        members.emplace(members.begin(), "status", json_string("ok"));
        members.emplace_back("map", json_string(opt.mapfile));
        members.emplace_back("warnings", warnings_array(ctx));
        members.emplace_back("seconds", json_number(seconds_since(ctx.start)));
        std::printf("%s\n", json_object(members).c_str());
    } else {
        std::printf("Map written to %s (%d x %d, CM %.2f, B0 %.2f, pa %.2f)\n", opt.mapfile.c_str(),
                    width, height, g.cm, g.b0, g.pa);
        const photometry_record& p = photometry.record;
        if (p.law == law_kind::minnaert && p.fitted)
            std::printf("Minnaert k %.3f %.3f %.3f (+- %.3f %.3f %.3f), fitted\n", p.k[0], p.k[1],
                        p.k[2], p.k_error[0], p.k_error[1], p.k_error[2]);
        else if (p.law == law_kind::minnaert)
            std::printf("Minnaert k %.3f %.3f %.3f, given\n", p.k[0], p.k[1], p.k[2]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    run_context ctx;
    ctx.start = clock_type::now();
    const char* argv0 = argc > 0 ? argv[0] : "velmora_map";
    return run_within_resources(
        [&] {
            std::string message;
            switch (parse_map_options(argc, argv, ctx.opt, message)) {
                case parse_outcome::help:
                    std::fputs(map_usage_text(argv0).c_str(), stdout);
                    return 0;
                case parse_outcome::usage_error:
                    std::fputs(map_usage_text(argv0).c_str(), stderr);
                    return 1;
                case parse_outcome::bad_value:
                    return fail(ctx, message);
                case parse_outcome::run:
                    break;
            }
            return run(ctx);
        },
        [&] { return fail(ctx, memory_failed_line); });
}
