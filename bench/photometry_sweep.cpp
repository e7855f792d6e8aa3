// The Minnaert fit's accuracy survey on rendered frames of the true spheroid
// (no timing; bash bench/run.sh does not run it):
//
//   photometry_sweep banded     the banded planets: k 0.5 to 1.1, phases 0 to 45,
//                               seeing, noise, 8 and 16 bits, k per channel; a table
//   photometry_sweep marked     Mars and Mercury (procedural albedo after their charts),
//                               one albedo a disk: the errors against the reported
//                               uncertainty, at many geometries
//   photometry_sweep night      the joint fit of six frames of a night per planet
//   photometry_sweep samples    large disks (radius 700 and 1400 px) fitted on 200000
//                               pixels down to 12500: what the cap on the pixels a fit
//                               takes costs in k and in its uncertainty
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "albedo_maps.h"
#include "frame_law_fit.h"
#include "night_law_fit.h"
#include "project_body_map.h"
#include "scene_frames.h"

namespace
{

struct scene_case {
    std::string planet;
    spheroid::texture texture;
    double k[3];
    double phase, b0, cm, blur, noise, radius;
    int depth;
};

spheroid::scene make_scene(const scene_case& c)
{
    return photometry_scene(
        {c.planet, {c.k[0], c.k[1], c.k[2]}, c.phase, c.b0, c.cm, 0, c.blur, c.noise, c.radius},
        c.texture);
}

frame rendered_frame(const scene_case& c, const spheroid::scene& s)
{
    spheroid::frame rendered = spheroid::render_frame(s);
    add_sky(rendered, 0.02);
    return library_frame(rendered, c.depth);
}

frame_law_fit fit_case(const scene_case& c, const spheroid::scene& s, const frame& f,
                       long long max_samples = law_fit_samples)
{
    frame_law_rules r;
    r.banded = banded_planet(c.planet);
    r.threads = 8;
    r.max_samples = max_samples;
    return fit_frame_law(f, scene_navigation(s, c.planet), r);
}

frame_law_fit fit_case(const scene_case& c, const spheroid::scene& s)
{
    return fit_case(c, s, rendered_frame(c, s));
}

spheroid::texture procedural(spheroid::texture_kind kind)
{
    spheroid::texture t;
    t.kind = kind;
    return t;
}

void banded_table()
{
    std::printf(
        "| planet | k drawn (R G B) | phase | blur px | noise | bits | k fitted - drawn (R G B) "
        "| k_error (R G B) |\n|---|---|---|---|---|---|---|---|\n");
    std::vector<scene_case> cases;
    const spheroid::texture jupiter = procedural(spheroid::texture_kind::banded);
    for (double k : {0.5, 0.8, 1.1})
        for (double phase : {0.0, 20.0, 45.0})
            for (int variant = 0; variant < 2; variant++)
                cases.push_back({"jupiter",
                                 jupiter,
                                 {k, k, k},
                                 phase,
                                 variant ? 3.0 : -2.0,
                                 variant ? 250.0 : 40.0,
                                 variant ? 2.0 : 0.8,
                                 variant ? 0.006 : 0.002,
                                 180,
                                 variant ? 8 : 16});
    cases.push_back({"jupiter", jupiter, {0.6, 0.8, 1.0}, 10, 0, 120, 1.5, 0.004, 180, 8});
    cases.push_back({"jupiter", jupiter, {0.95, 0.85, 0.75}, 30, -3, 300, 1, 0.003, 180, 16});
    const spheroid::texture saturn = procedural(spheroid::texture_kind::saturn);
    cases.push_back({"saturn", saturn, {0.8, 0.8, 0.8}, 5, -20, 100, 1, 0.003, 130, 16});
    cases.push_back({"saturn", saturn, {1.0, 0.9, 0.8}, 3, 12, 10, 2, 0.005, 130, 8});
    double worst = 0;
    int covered = 0, channels = 0;
    for (const scene_case& c : cases) {
        const spheroid::scene s = make_scene(c);
        const frame_law_fit fit = fit_case(c, s);
        std::printf("| %s | %.2f %.2f %.2f | %.0f | %.1f | %.3f | %d |", c.planet.c_str(), c.k[0],
                    c.k[1], c.k[2], c.phase, c.blur, c.noise, c.depth);
        if (fit.status != law_fit_status::ok) {
            std::printf(" refused: %s | |\n", fit.reason.c_str());
            continue;
        }
        for (int ch = 0; ch < 3; ch++) std::printf(" %+.4f", fit.channel[ch].k - c.k[ch]);
        std::printf(" |");
        for (int ch = 0; ch < 3; ch++) {
            const double e = std::fabs(fit.channel[ch].k - c.k[ch]);
            std::printf(" %.4f", fit.channel[ch].k_error);
            worst = std::max(worst, e);
            covered += e <= fit.channel[ch].k_error;
            channels++;
        }
        std::printf(" |\n");
    }
    std::printf("\nworst |error| %.4f; k_error covers %d of %d channels\n", worst, covered,
                channels);
}

void marked_survey(bool verbose)
{
    const spheroid::texture mars = image_texture(mars_albedo_map(0.5));
    const spheroid::texture mercury = image_texture(mercury_albedo_map(0.5));
    for (const char* planet : {"mars", "mercury"}) {
        const std::string p = planet;
        std::vector<double> ratios, errors;
        for (double cm = 15; cm < 360; cm += 30)
            for (int variant = 0; variant < 4; variant++) {
                scene_case c{
                    p,
                    p == "mars" ? mars : mercury,
                    {0.8, 0.75, 0.7},
                    p == "mars" ? 10.0 + 12 * variant : 25.0 + 15 * variant,
                    p == "mars" ? (variant % 2 ? 18.0 : -22.0) : (variant % 2 ? 2.0 : -1.0),
                    cm + 7 * variant,
                    variant % 2 ? 1.5 : 0.8,
                    0.003,
                    variant < 2 ? 110.0 : 160.0,
                    variant % 2 ? 8 : 16};
                const spheroid::scene s = make_scene(c);
                const frame_law_fit fit = fit_case(c, s);
                if (fit.status != law_fit_status::ok) continue;
                for (int ch = 0; ch < 3; ch++) {
                    const double e = std::fabs(fit.channel[ch].k - c.k[ch]);
                    errors.push_back(e);
                    ratios.push_back(e / fit.channel[ch].k_error);
                    if (verbose && e > fit.channel[ch].k_error)
                        std::printf(
                            "  beyond: %s cm %.0f phase %.0f b0 %.0f r %.0f channel %d: %+.3f, "
                            "k_error %.3f (se %.3f %.3f %.3f)\n",
                            planet, c.cm, c.phase, c.b0, c.radius, ch, fit.channel[ch].k - c.k[ch],
                            fit.channel[ch].k_error, fit.channel[ch].k_se_blocks,
                            fit.channel[ch].k_se_field, fit.channel[ch].k_se_modes);
                }
            }
        std::sort(errors.begin(), errors.end());
        std::sort(ratios.begin(), ratios.end());
        const size_t n = ratios.size();
        const long over =
            std::count_if(ratios.begin(), ratios.end(), [](double r) { return r > 1; });
        std::printf(
            "%-8s %zu channel fits: |error| median %.3f, 90%% %.3f, worst %.3f; "
            "|error| / k_error median %.2f, 90%% %.2f, worst %.2f; beyond k_error: %ld\n",
            planet, n, errors[n / 2], errors[n * 9 / 10], errors.back(), ratios[n / 2],
            ratios[n * 9 / 10], ratios.back(), over);
    }
}

// Six frames through the library's map projection (no law divided out),
// their places fitted at once.
void night_survey()
{
    const spheroid::texture mars = image_texture(mars_albedo_map(0.5));
    const spheroid::texture mercury = image_texture(mercury_albedo_map(0.5));
    const map_grid grid = make_map_grid(map_layout::equatorial, 0.5, 45);
    for (const char* planet : {"mars", "mercury", "jupiter"}) {
        const std::string p = planet;
        const double k[3] = {0.85, 0.8, 0.75};
        night_cells cells = start_night_cells(grid);
        for (int m = 0; m < 6; m++) {
            // Mars over five hours, Mercury over ten days, Jupiter around its turn.
            const double cm = p == "mars" ? 300 + 15 * m : p == "mercury" ? 100 + 12 * m : 60 * m;
            const double phase = p == "mercury" ? 40 + 5 * m : p == "mars" ? 25 : 10;
            scene_case c{p,
                         p == "mars"      ? mars
                         : p == "mercury" ? mercury
                                          : spheroid::texture{},
                         {k[0], k[1], k[2]},
                         phase,
                         p == "mars"      ? -20.0
                         : p == "mercury" ? 1.0
                                          : -2.0,
                         std::fmod(cm, 360.0),
                         1,
                         0.003,
                         120,
                         16};
            spheroid::scene s = make_scene(c);
            s.phot.albedo = 0.9 * (0.9 + 0.04 * m);  // unequal exposures
            const frame f = library_frame(spheroid::render_frame(s), 16);
            body_map_setup setup;
            setup.grid = grid;
            setup.nav = scene_navigation(s, p);
            const rgba_map rm = project_body16(setup, f, 8);
            map_raster mr;
            mr.width = rm.width;
            mr.height = rm.height;
            mr.depth = 16;
            mr.rgb16.resize(static_cast<size_t>(rm.width) * rm.height * 3);
            mr.data.resize(static_cast<size_t>(rm.width) * rm.height);
            for (size_t q = 0; q < mr.data.size(); q++) {
                for (int ch = 0; ch < 3; ch++) mr.rgb16[3 * q + ch] = rm.samples[4 * q + ch];
                mr.data[q] = rm.samples[4 * q + 3] != 0;
            }
            const observation o = scene_observation(s, p);
            add_night_map(cells, m, mr,
                          make_map_angles(grid, latitude_kind::graphic, setup.nav.body.flattening,
                                          o.cm, o.b0, *o.sun),
                          photometric_law{}, margin_cosine(s.geo.ra, seeing_margin(true, 1.2)),
                          margin_cosine(s.geo.ra, 2 * seeing_margin(true, 1.2)));
        }
        const night_law_fit fit = fit_night_law(cells);
        std::printf("%-8s night of 6: ", planet);
        if (fit.status != law_fit_status::ok) {
            std::printf("refused: %s\n", fit.reason.c_str());
            continue;
        }
        std::printf("%lld places; k fitted - drawn", fit.places);
        for (int ch = 0; ch < 3; ch++)
            std::printf(" %+.4f (+- %.4f)", fit.channel[ch].k - k[ch], fit.channel[ch].k_error);
        std::printf("\n");
    }
}

// The same large frames fitted on fewer and fewer pixels: k and k_error
// against the cap, beside the fit on 200000.
void samples_survey()
{
    const spheroid::texture mars = image_texture(mars_albedo_map(0.5));
    const spheroid::texture mercury = image_texture(mercury_albedo_map(0.5));
    const spheroid::texture banded = procedural(spheroid::texture_kind::banded);
    const spheroid::texture saturn = procedural(spheroid::texture_kind::saturn);
    std::printf(
        "| planet | radius | phase | pixels taken (cap) | k fitted - drawn (R G B) | k_error (R G "
        "B) "
        "|\n|---|---|---|---|---|---|\n");
    double worst_shift = 0, worst_error_shift = 0;
    for (const double scale : {1.0, 2.0}) {
        const scene_case cases[] = {
            {"jupiter", banded, {0.8, 0.8, 0.8}, 20, 2, 200, 1.5, 0.004, 700 * scale, 16},
            {"jupiter", banded, {0.6, 0.8, 1.0}, 10, 0, 100, 2.5, 0.006, 700 * scale, 8},
            {"jupiter", banded, {1.1, 1.1, 1.1}, 45, -3, 300, 1.0, 0.003, 700 * scale, 16},
            {"saturn", saturn, {0.9, 0.9, 0.9}, 5, -20, 120, 1, 0.003, 500 * scale, 16},
            {"mars", mars, {0.8, 0.8, 0.8}, 25, -20, 20, 1, 0.003, 600 * scale, 16},
            {"mercury", mercury, {0.7, 0.7, 0.7}, 40, 2, 30, 1, 0.003, 600 * scale, 16},
        };
        for (const scene_case& c : cases) {
            const spheroid::scene s = make_scene(c);
            const frame f = rendered_frame(c, s);
            frame_law_fit most;
            for (const long long cap : {200000LL, 100000LL, 50000LL, 25000LL, 12500LL}) {
                const frame_law_fit fit = fit_case(c, s, f, cap);
                std::printf("| %s | %.0f | %.0f | %lld (%lld) |", c.planet.c_str(), c.radius,
                            c.phase, fit.samples, cap);
                if (fit.status != law_fit_status::ok) {
                    std::printf(" refused: %s | |\n", fit.reason.c_str());
                    continue;
                }
                if (cap == 200000) most = fit;
                for (int ch = 0; ch < 3; ch++) std::printf(" %+.4f", fit.channel[ch].k - c.k[ch]);
                std::printf(" |");
                for (int ch = 0; ch < 3; ch++) {
                    std::printf(" %.4f", fit.channel[ch].k_error);
                    if (most.status != law_fit_status::ok || cap < 50000) continue;
                    worst_shift =
                        std::max(worst_shift, std::fabs(fit.channel[ch].k - most.channel[ch].k));
                    worst_error_shift =
                        std::max(worst_error_shift,
                                 std::fabs(fit.channel[ch].k_error - most.channel[ch].k_error));
                }
                std::printf(" |\n");
            }
        }
    }
    std::printf("\nfrom 200000 pixels to 50000: k moves at most %.4f, k_error at most %.4f\n",
                worst_shift, worst_error_shift);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "banded";
    if (what == "banded") {
        banded_table();
    } else if (what == "marked") {
        marked_survey(argc > 2);
    } else if (what == "night") {
        night_survey();
    } else if (what == "samples") {
        samples_survey();
    } else {
        std::fprintf(stderr, "usage: photometry_sweep banded|marked|night|samples\n");
        return 1;
    }
    return 0;
}
