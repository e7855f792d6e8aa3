// The disk fit's accuracy survey: random rendered scenes (radius, blur, noise, sky, tilt, limb
// darkening, phase, shadows, markings, depth and border cuts drawn from a seeded generator),
// each fitted once; prints per kind of disk the median, 95th percentile and worst errors.
//
//   fit_sweep [SCENES] [SEED] [-v | -only N]   (default 400 scenes, seed 11; -v: the scenes
//                                              beyond the bounds and those refused, one line
//                                              each; -only N: scene N alone, with its line)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fit_disk.h"
#include "render.h"
#include "scene_draw.h"

namespace
{

struct scene_case {
    render::disk_scene s;
    fit_options o;
    int depth = 8;
    int kind = 0;  // 0 round, 1 oblate, 2 gibbous, 3 crescent
};

scene_case random_scene(draw& d, unsigned seed)
{
    scene_case c;
    render::disk_scene& s = c.s;
    const double r = 40 * std::pow(15.0, d.next());  // 40...600 px
    const bool oblate = d.next() < 0.4;
    const double f = oblate ? 0.03 + 0.07 * d.next() : 0;
    s.ra = r;
    s.rp = r * (1 - f);
    s.posangle_deg = oblate ? -80 + 160 * d.next() : 0;
    s.width = static_cast<int>(2.4 * r + 40 + 100 * d.next());
    s.height = static_cast<int>(2.4 * r + 40 + 100 * d.next());
    s.xc = s.width / 2.0 + (d.next() - 0.5) * 20;
    s.yc = s.height / 2.0 + (d.next() - 0.5) * 20;
    s.blur_sigma = 3 * d.next();
    s.noise_sigma = 3 * d.next();
    s.noise_seed = seed;
    s.sky = 5 + 15 * d.next();
    s.sky_gx = (d.next() - 0.5) * 8 / s.width;
    s.sky_gy = (d.next() - 0.5) * 8 / s.height;
    s.beta = d.next();
    s.cm_deg = 360 * d.next();
    s.b0_deg = -25 + 50 * d.next();
    s.supersample = r > 300 ? 1 : 3;
    c.kind = oblate ? 1 : 0;
    const double phase = d.next();
    const double side = d.next() < 0.5 ? -1 : 1;
    if (!oblate && phase < 0.3) {
        s.phase_deg = side * (20 + 60 * d.next());
        c.kind = 2;
    } else if (!oblate && phase < 0.45) {
        s.phase_deg = side * (100 + 50 * d.next());
        s.posangle_deg = -40 + 80 * d.next();
        c.o.pa_given = true;
        c.o.pa_deg = s.posangle_deg;
        c.kind = 3;
    }
    if (d.next() < 0.2) {
        const double x = s.xc + (d.next() - 0.5) * r, y = s.yc + (d.next() - 0.5) * r;
        s.shadows.push_back({x, y, 0.05 * r + 0.1 * r * d.next()});
    }
    if (d.next() < 0.3) {
        const double lat = -40 + 80 * d.next(), lon = 360 * d.next();
        s.markings.push_back({lat, lon, 5 + 15 * d.next(), 0.3 + 0.5 * d.next()});
    }
    if (d.next() < 0.2) s.xc = 0.55 * r + 20 + 20 * d.next();  // cut by the left border
    c.depth = d.next() < 0.3 ? 16 : 8;
    return c;
}

frame frame_of(const scene_case& c)
{
    frame f;
    f.width = c.s.width;
    f.height = c.s.height;
    f.depth = c.depth;
    if (c.depth == 16) {
        const std::vector<unsigned short> v = render::render_disk16(c.s);
        f.rgb.assign(v.begin(), v.end());
    } else {
        const std::vector<unsigned char> v = render::render_disk(c.s);
        f.rgb.resize(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) f.rgb[i] = static_cast<uint16_t>(v[i] * 257);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    const int scenes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
    draw d{argc > 2 ? static_cast<uint64_t>(std::atoll(argv[2])) : 11};
    const bool only = argc > 4 && std::string(argv[3]) == "-only";
    const int only_scene = only ? std::atoi(argv[4]) : -1;
    const bool verbose = only || (argc > 3 && std::string(argv[3]) == "-v");
    const char* kinds[] = {"round, full", "oblate, full", "gibbous", "crescent, --pa"};
    std::vector<double> centre[4], radius[4], pa[4];
    int count[4] = {}, refused[4] = {}, beyond[4] = {};
    for (int i = 0; i < scenes; ++i) {
        const scene_case c = random_scene(d, static_cast<unsigned>(i + 1));
        if (only && i != only_scene) continue;
        disk_fit fit;
        ++count[c.kind];
        const fit_status st = fit_disk(frame_of(c), c.o, fit);
        if (st != fit_status::ok) {
            ++refused[c.kind];
            if (verbose)
                std::printf(
                    "  %s: r %.1f rp %.1f pa %.1f phase %.1f blur %.2f noise %.2f sky %.1f "
                    "B0 %.1f beta %.2f shadows %zu markings %zu x %.1f, %d-bit: %s [scene %d]\n",
                    kinds[c.kind], c.s.ra, c.s.rp, c.s.posangle_deg, c.s.phase_deg, c.s.blur_sigma,
                    c.s.noise_sigma, c.s.sky, c.s.b0_deg, c.s.beta, c.s.shadows.size(),
                    c.s.markings.size(), c.s.xc, c.depth, fit_failure_text(st), i);
            continue;
        }
        const double dc = std::hypot(fit.x - c.s.xc, fit.y - c.s.yc);
        const double dr = std::max(std::fabs(fit.ra - c.s.ra), std::fabs(fit.rp - c.s.rp));
        centre[c.kind].push_back(dc);
        radius[c.kind].push_back(dr);
        const double bound = c.s.ra < 60 ? 0.5 : 0.25;
        bool past = dc >= bound || dr >= bound;
        if (c.kind == 1 && fit.pa_fitted && c.s.ra >= 100) {
            pa[c.kind].push_back(std::fabs(fit.pa_deg - c.s.posangle_deg));
            past = past || pa[c.kind].back() >= 0.25;
        }
        beyond[c.kind] += past;
        if ((past || only) && verbose)
            std::printf(
                "  %s: r %.1f rp %.1f pa %.1f phase %.1f blur %.2f noise %.2f sky %.1f B0 %.1f "
                "beta %.2f shadows %zu markings %zu x %.1f, %d-bit: centre %.3f radii %.3f [scene "
                "%d]\n",
                kinds[c.kind], c.s.ra, c.s.rp, c.s.posangle_deg, c.s.phase_deg, c.s.blur_sigma,
                c.s.noise_sigma, c.s.sky, c.s.b0_deg, c.s.beta, c.s.shadows.size(),
                c.s.markings.size(), c.s.xc, c.depth, dc, dr, i);
    }
    std::printf("%-16s %6s %7s | %21s | %21s | %14s | %s\n", "disk", "scenes", "refused",
                "centre px: med p95 max", "radii px: med p95 max", "pa deg: p95 max",
                "beyond 0.25 px (0.5 below r 60), 0.25 deg");
    for (int k = 0; k < 4; ++k) {
        if (count[k] == 0) continue;
        std::printf("%-16s %6d %7d | %6.3f %6.3f %7.3f | %6.3f %6.3f %7.3f | %6.3f %7.3f | %d\n",
                    kinds[k], count[k], refused[k], quantile(centre[k], 0.5),
                    quantile(centre[k], 0.95),
                    centre[k].empty() ? NAN : *std::max_element(centre[k].begin(), centre[k].end()),
                    quantile(radius[k], 0.5), quantile(radius[k], 0.95),
                    radius[k].empty() ? NAN : *std::max_element(radius[k].begin(), radius[k].end()),
                    quantile(pa[k], 0.95),
                    pa[k].empty() ? NAN : *std::max_element(pa[k].begin(), pa[k].end()), beyond[k]);
    }
    return 0;
}
