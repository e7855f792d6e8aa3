// The disk fit on the true-spheroid planets with their textures: random scenes of Mars,
// Jupiter, Saturn (its rings), Venus and Mercury (radius, Minnaert k, phase, seeing, noise,
// sky, tilt, depth drawn from a seeded generator), each fitted as velmora_map fits a frame
// (find_disk with the observation it was drawn with); prints per planet the median, 95th
// percentile and worst errors.
//
//   fit_planets [SCENES] [SEED] [-v | -only N]   (default 300 scenes, seed 7; -v: the scenes
//                                                beyond the bounds and those refused, one line
//                                                each; -only N: scene N alone, with its line)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "find_disk.h"
#include "scene_draw.h"
#include "scene_frames.h"

namespace
{

struct planet_kind {
    const char* name;
    spheroid::texture_kind texture;
    double largest_phase, largest_b0;
    bool rings;
};

const planet_kind planets[] = {
    {"mars", spheroid::texture_kind::mars, 47, 25, false},
    {"jupiter", spheroid::texture_kind::banded, 12, 3.5, false},
    {"saturn", spheroid::texture_kind::saturn, 6, 27, true},
    {"venus", spheroid::texture_kind::venus, 90, 5, false},
    {"mercury", spheroid::texture_kind::mercury, 90, 10, false},
};
constexpr int kinds = 5;

struct scene_case {
    spheroid::scene s;
    int planet = 0, depth = 8;
    double phase = 0, k = 0, added_sky = 0;
};

scene_case random_scene(draw& d, unsigned seed)
{
    scene_case c;
    c.planet = static_cast<int>(d.next() * kinds);
    const planet_kind& p = planets[c.planet];
    spheroid::scene& s = c.s;
    s.geo.body = *spheroid::planet_radii(p.name);
    s.geo.rings = p.rings;
    const double r = 40 * std::pow(8.0, d.next());  // 40...320 px
    s.geo.ra = r;
    const double reach = p.rings ? 2.4 * r : 1.05 * r;
    s.geo.width = static_cast<int>(2 * reach + 30 + 80 * d.next());
    s.geo.height = static_cast<int>(2.1 * r + 30 + 80 * d.next());
    s.geo.x = (s.geo.width - 1) / 2.0 + (d.next() - 0.5) * 16;
    s.geo.y = (s.geo.height - 1) / 2.0 + (d.next() - 0.5) * 16;
    s.geo.b0_deg = (2 * d.next() - 1) * p.largest_b0;
    if (p.rings) s.geo.b0_deg = std::copysign(4 + std::fabs(s.geo.b0_deg) * 23 / 27, s.geo.b0_deg);
    s.geo.cm_deg = 360 * d.next();
    s.geo.pa_deg = -40 + 80 * d.next();
    c.phase = p.largest_phase * d.next();
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = -s.geo.b0_deg + (d.next() - 0.5) * 0.4 * c.phase;
    s.geo.sun_lon_deg = std::fmod(s.geo.cm_deg + (d.next() < 0.5 ? -1 : 1) * c.phase + 720, 360.0);
    s.tex.kind = p.texture;
    s.tex.seed = seed;
    s.phot.kind = spheroid::law::minnaert;
    c.k = 0.5 + 0.6 * d.next();
    s.phot.k[0] = c.k + 0.05;
    s.phot.k[1] = c.k;
    s.phot.k[2] = c.k - 0.05;
    s.phot.albedo = 0.6 + 0.6 * d.next();
    s.blur_sigma = 3 * d.next();
    s.noise_sigma = 0.008 * d.next();
    s.noise_seed = seed;
    // The sky behind the planet (a scene's), or a level over all of it (a camera's offset).
    const double level = 0.05 * d.next();
    if (d.next() < 0.5)
        s.sky = level;
    else
        c.added_sky = level;
    s.sky_gx = (d.next() - 0.5) * 0.01 / s.geo.width;
    s.sky_gy = (d.next() - 0.5) * 0.01 / s.geo.height;
    s.supersample = r > 200 ? 2 : 3;
    c.depth = d.next() < 0.4 ? 16 : 8;
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    const int scenes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    draw d{argc > 2 ? static_cast<uint64_t>(std::atoll(argv[2])) : 7};
    const bool only = argc > 4 && std::string(argv[3]) == "-only";
    const int only_scene = only ? std::atoi(argv[4]) : -1;
    const bool verbose = only || (argc > 3 && std::string(argv[3]) == "-v");
    std::vector<double> centre[kinds], radius[kinds];
    int count[kinds] = {}, refused[kinds] = {}, beyond[kinds] = {}, warned[kinds] = {};
    for (int i = 0; i < scenes; ++i) {
        const scene_case c = random_scene(d, static_cast<unsigned>(i + 1));
        if (only && i != only_scene) continue;
        const planet_kind& p = planets[c.planet];
        spheroid::frame rendered = spheroid::render_frame(c.s);
        if (c.added_sky > 0) add_sky(rendered, c.added_sky);
        const frame f = library_frame(rendered, c.depth);
        if (only && std::getenv("FIT_DUMP")) {
            spheroid::file_options fo;
            fo.depth = 8;
            spheroid::write_frame(std::getenv("FIT_DUMP"), rendered, fo);
            std::printf("truth %.3f %.3f %.3f %.3f\n", c.s.geo.x, c.s.geo.y, c.s.geo.ra,
                        spheroid::apparent_polar_radius(c.s.geo));
        }
        const observation o = scene_observation(c.s, p.name);
        located_disk disk;
        std::string message;
        ++count[c.planet];
        char line[400];
        std::snprintf(line, sizeof line,
                      "%s r %.1f k %.2f phase %.1f blur %.2f noise %.4f sky %.3f%s B0 %.1f pa "
                      "%.1f, %d-bit [scene %d]",
                      p.name, c.s.geo.ra, c.k, c.phase, c.s.blur_sigma, c.s.noise_sigma,
                      c.added_sky > 0 ? c.added_sky : c.s.sky, c.added_sky > 0 ? " added" : "",
                      c.s.geo.b0_deg, c.s.geo.pa_deg, c.depth, i);
        if (!find_disk(f, o, {"scene", {}, false, {}}, disk, message)) {
            ++refused[c.planet];
            if (verbose) std::printf("  %s: %s", line, message.c_str());
            continue;
        }
        const frame_disk truth = scene_disk(c.s);
        const double dc = std::hypot(disk.disk.x - truth.x, disk.disk.y - truth.y);
        const double dr =
            std::max(std::fabs(disk.disk.ra - truth.ra), std::fabs(disk.disk.rp - truth.rp));
        centre[c.planet].push_back(dc);
        radius[c.planet].push_back(dr);
        const double bound = truth.ra < 60 ? 0.5 : 0.25;
        const bool past = dc >= bound || dr >= bound;
        beyond[c.planet] += past;
        warned[c.planet] += !disk.warnings.empty();
        if ((past || only || !disk.warnings.empty()) && verbose)
            std::printf("  %s: centre %.3f radii %+.3f%s\n", line, dc, disk.disk.ra - truth.ra,
                        disk.warnings.empty() ? "" : " (warned)");
    }
    std::printf("%-8s %6s %7s %6s | %21s | %21s | %s\n", "planet", "scenes", "refused", "warned",
                "centre px: med p95 max", "radii px: med p95 max",
                "beyond 0.25 px (0.5 below r 60)");
    for (int k = 0; k < kinds; ++k) {
        if (count[k] == 0) continue;
        std::printf("%-8s %6d %7d %6d | %6.3f %6.3f %7.3f | %6.3f %6.3f %7.3f | %d\n",
                    planets[k].name, count[k], refused[k], warned[k], quantile(centre[k], 0.5),
                    quantile(centre[k], 0.95),
                    centre[k].empty() ? NAN : *std::max_element(centre[k].begin(), centre[k].end()),
                    quantile(radius[k], 0.5), quantile(radius[k], 0.95),
                    radius[k].empty() ? NAN : *std::max_element(radius[k].begin(), radius[k].end()),
                    beyond[k]);
    }
    return 0;
}
