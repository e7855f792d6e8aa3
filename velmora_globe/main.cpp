// velmora_globe: maps drawn back onto the planet's disk, at any central
// meridian and tilt, as one picture or the frames of an animation.
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "angles.h"
#include "globe_maps.h"
#include "globe_options.h"
#include "globe_output.h"
#include "globe_views.h"
#include "parallel_rows.h"
#include "planet_constants.h"
#include "render_disk.h"
#include "replace_file.h"
#include "resource_guard.h"
#include "spheroid.h"

namespace
{

const char* version_text = "velmora_globe " VELMORA_VERSION;

using clock_type = std::chrono::steady_clock;

// The largest picture drawn: 2^27 pixels (1 GiB of 16-bit RGBA samples).
constexpr double max_picture_pixels = 134217728.0;

struct run_context {
    globe_options opt;
    clock_type::time_point start = clock_type::now();
};

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int fail(const run_context& ctx, const std::string& message)
{
    std::fputs(message.c_str(), stderr);
    if (ctx.opt.json) {
        std::string line = message;
        while (!line.empty() && line.back() == '\n') line.pop_back();
        std::printf("%s\n", json_object({{"status", json_string("failed")},
                                         {"error", json_string(line)},
                                         {"seconds", json_number(seconds_since(ctx.start))}})
                                .c_str());
    }
    return 1;
}

// The law of light the picture puts back on the maps' surface: --beta's
// classic law, or Minnaert's with the k given or the first k a map's record
// holds. False with the message when minnaert is asked and no map records a
// Minnaert k.
bool picture_law(const globe_options& opt, const globe_maps& maps, photometric_law& law,
                 std::string& message)
{
    law = photometric_law{};
    if (opt.beta > 0) {
        law.kind = law_kind::linear;
        law.beta = opt.beta;
        return true;
    }
    if (opt.photometry.kind != law_kind::minnaert) return true;
    law.kind = law_kind::minnaert;
    if (!opt.photometry.fit) {
        for (int c = 0; c < 3; c++) law.k[c] = opt.photometry.k[c];
        return true;
    }
    for (const globe_map& m : maps.maps) {
        const auto& p = m.record.photometry;
        if (p && p->law == law_kind::minnaert) {
            for (int c = 0; c < 3; c++) law.k[c] = p->k[c];
            return true;
        }
    }
    message =
        "Option --photometry minnaert: no map's record holds Minnaert's k; give it as "
        "--photometry minnaert:K.\n";
    return false;
}

// The brightness the picture gives the surface: the law at the picture's
// own geometry (the Sun's incidence where it is known, else the surface lit
// from the observer). The one place a law of light enters the globe.
surface_shading picture_shading(const photometric_law& law)
{
    if (law.kind == law_kind::none) return {};
    return [law](const surface_point& s, double gain[3]) {
        for (int c = 0; c < 3; c++) gain[c] = law_brightness(law, c, s.mu, s.mu0);
    };
}

// The body's flattening: --flattening, else the maps' record, else the
// planet's, else a sphere.
double body_flattening(const globe_options& opt, const globe_maps& maps, const std::string& planet)
{
    if (opt.flattening) return *opt.flattening;
    if (maps.flattening) return *maps.flattening;
    if (const ephem::planet_constants* p = ephem::find_planet(planet)) return planet_flattening(*p);
    return 0;
}

// The output names must not be an input map or its sidecar.
bool outputs_apart(const std::vector<std::string>& outputs, const globe_maps& maps,
                   std::string& message)
{
    for (const std::string& out : outputs) {
        for (const globe_map& m : maps.maps) {
            for (const std::string& in : {m.path, m.path + ".json"}) {
                if (out == in || same_file(out.c_str(), in.c_str())) {
                    message = "Output " + out + " would overwrite the map " + m.path + ".\n";
                    return false;
                }
            }
        }
    }
    return true;
}

int run(run_context& ctx)
{
    const globe_options& opt = ctx.opt;
    std::string message;
    frame_pattern pattern;
    if (opt.frames > 0 && !read_frame_pattern(opt.outfile, pattern))
        return fail(ctx, "OUTFILE " + opt.outfile +
                             " must hold one integer field such as %03d for --frames.\n");
    globe_maps maps;
    if (!read_globe_maps(opt.maps, maps, message)) return fail(ctx, message);
    const view_basis basis{maps.planet, maps.system};
    if (!check_views(opt, basis, message)) return fail(ctx, message);

    // Every view first, so that a bad one stops the run before any file.
    const int count = opt.frames > 0 ? opt.frames : 1;
    std::vector<observation> views(count);
    for (int k = 0; k < count; k++)
        if (!picture_view(opt, basis, k, views[k], message)) return fail(ctx, message);
    std::vector<std::string> names(count);
    for (int k = 0; k < count; k++)
        names[k] = opt.frames > 0 ? frame_name(pattern, k) : opt.outfile;
    std::vector<std::string> outputs;
    for (const std::string& n : names) {
        outputs.push_back(n);
        outputs.push_back(n + ".json");
    }
    if (!outputs_apart(outputs, maps, message)) return fail(ctx, message);

    const std::string& planet = views[0].planet;
    const double f = body_flattening(opt, maps, planet);
    prepare_globe_maps(maps, planet, f);

    const double radius =
        opt.radius ? *opt.radius : 180 / (std::numbers::pi * maps.maps[0].grid.gpp);
    int width = opt.width, height = opt.height;
    if (width == 0) {
        const double side = 2 * std::ceil(1.1 * radius);
        if (side > 65535)
            return fail(ctx, "Picture would be over 65535 pixels wide: give --size.\n");
        width = height = static_cast<int>(side);
    }
    if (static_cast<double>(width) * height > max_picture_pixels)
        return fail(ctx, "Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is over 2^27 pixels: choose a smaller --size or --radius.\n");
    const double cx = opt.centre_x ? *opt.centre_x : (width - 1) / 2.0;
    const double cy = opt.centre_y ? *opt.centre_y : (height - 1) / 2.0;
    const int depth = opt.format == picture_format::ppm ? 8 : opt.depth ? opt.depth : maps.depth;

    disk_render r;
    r.width = width;
    r.height = height;
    r.depth = depth;
    photometric_law law;
    if (!picture_law(opt, maps, law, message)) return fail(ctx, message);
    r.shading = picture_shading(law);
    r.grid_step = opt.grid;
    for (int c = 0; c < 3; c++) r.grid_rgb[c] = opt.grid_rgb[c] * 257;
    r.threads = thread_count(opt.threads);
    body_model body;
    body.flattening = f;
    const surface_source source = [&maps](const surface_point& s, double rgb[3]) {
        return globe_colour(maps, s, rgb);
    };

    // The files go out one after the other; when one fails (or memory runs
    // out), those this run created are taken back.
    std::vector<std::string> created;
    auto take_back = [&created] {
        for (const std::string& p : created) std::remove(p.c_str());
        created.clear();
    };
    auto written = [&created](const std::string& path, bool existed, bool ok) {
        if (ok && !existed) created.push_back(path);
        return ok;
    };
    std::vector<uint16_t> rgba;
    std::vector<std::string> lines;
    try {
        for (int k = 0; k < count; k++) {
            const observation& view = views[k];
            const frame_disk disk{cx, cy, radius, radius * apparent_polar_ratio(f, view.b0)};
            r.nav = make_navigation(disk, view, body);
            render_disk(r, source, rgba);

            picture_record rec;
            rec.view = view;
            rec.flattening = f;
            rec.latitude = maps.latitude;
            rec.disk = disk;
            rec.width = width;
            rec.height = height;
            rec.depth = depth;
            rec.beta = opt.beta;
            rec.law = law;
            rec.grid = opt.grid;
            for (const globe_map& m : maps.maps) rec.maps.push_back(m.path);
            json_members members = picture_members(rec, version_text);
            const std::string sidecar = names[k] + ".json";
            const bool picture_existed = exists(names[k]);
            if (!written(names[k], picture_existed,
                         write_picture(names[k], opt.format, width, height, depth, rgba, r.threads,
                                       message)) ||
                !written(sidecar, exists(sidecar),
                         write_text_file(sidecar, json_object(members) + "\n", message))) {
                take_back();
                return fail(ctx, message);
            }
            if (opt.json) {
                members.emplace(members.begin(), "status", json_string("ok"));
                members.emplace_back("picture", json_string(names[k]));
                lines.push_back(json_object(members));
            }
        }
    } catch (...) {
        take_back();
        throw;
    }

    if (opt.json) {
        const std::string seconds = json_number(seconds_since(ctx.start));
        for (std::string& line : lines) {
            line.pop_back();
            std::printf("%s, \"seconds\": %s}\n", line.c_str(), seconds.c_str());
        }
    } else if (count == 1) {
        std::printf("Globe written to %s (%d x %d, CM %.2f, B0 %.2f, pa %.2f)\n", names[0].c_str(),
                    width, height, views[0].cm, views[0].b0, views[0].pa);
    } else {
        std::printf("%d globes written, %s to %s (%d x %d, CM %.2f to %.2f)\n", count,
                    names.front().c_str(), names.back().c_str(), width, height, views.front().cm,
                    views.back().cm);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    run_context ctx;
    return run_within_resources(
        [&] {
            std::string message;
            switch (parse_globe_options(argc, argv, ctx.opt, message)) {
                case globe_parse::help:
                    std::fputs(globe_usage_text().c_str(), stdout);
                    return 0;
                case globe_parse::usage:
                    std::fputs(globe_usage_text().c_str(), stderr);
                    return 1;
                case globe_parse::refused:
                    return fail(ctx, message);
                case globe_parse::run:
                    break;
            }
            return run(ctx);
        },
        [&] { return fail(ctx, memory_failed_line); });
}
