// velmora_fit: finds the planet's disk in a frame and prints its centre, radii, orientation and
// the limb points the mapping programs take.
#include <cmath>
#include <cstdio>
#include <string>

#include "angles.h"
#include "fit_command_line.h"
#include "fit_disk.h"
#include "fit_sun.h"
#include "json_text.h"
#include "read_image.h"
#include "resource_guard.h"

namespace
{

struct limb_set {
    double ex, ey, wx, wy, nx, ny, sx, sy;
};

limb_set limb_of(const disk_fit& d)
{
    const double pa = d.pa_deg * deg;
    const double c = std::cos(pa), s = std::sin(pa);
    return {d.x + d.ra * c, d.y - d.ra * s, d.x - d.ra * c, d.y + d.ra * s,
            d.x - d.rp * s, d.y - d.rp * c, d.x + d.rp * s, d.y + d.rp * c};
}

std::string json_pair(double a, double b)
{
    return json_array({json_number(a), json_number(b)});
}

void print_json(const disk_fit& d)
{
    const limb_set l = limb_of(d);
    const json_members limb = {{"east", json_pair(l.ex, l.ey)},
                               {"west", json_pair(l.wx, l.wy)},
                               {"north", json_pair(l.nx, l.ny)},
                               {"south", json_pair(l.sx, l.sy)}};
    const json_members members = {{"x", json_number(d.x)},
                                  {"y", json_number(d.y)},
                                  {"ra", json_number(d.ra)},
                                  {"rp", json_number(d.rp)},
                                  {"pa", json_number(d.pa_deg)},
                                  {"pa_fitted", json_bool(d.pa_fitted)},
                                  {"sky", json_number(d.sky)},
                                  {"rms", json_number(d.rms)},
                                  {"edge_points", std::to_string(d.edge_points)},
                                  {"limb", json_object(limb)}};
    std::printf("%s\n", json_object(members).c_str());
}

void print_text(const disk_fit& d)
{
    const limb_set l = limb_of(d);
    std::printf("centre: x = %.3f   y = %.3f\n", d.x, d.y);
    std::printf("radii: ra = %.3f   rp = %.3f\n", d.ra, d.rp);
    std::printf("position angle: %.3f degrees (%s)\n", d.pa_deg,
                d.pa_fitted ? "fitted" : "not fitted");
    std::printf("sky level: %.2f\n", d.sky);
    std::printf("rms residual: %.3f px over %d edge points\n", d.rms, d.edge_points);
    std::printf("velmora limb points (east, west): %.3f %.3f %.3f %.3f\n", l.ex, l.ey, l.wx, l.wy);
    std::printf("velmora_phase limb points (north, south): %.3f %.3f %.3f %.3f\n", l.nx, l.ny, l.sx,
                l.sy);
}

int run(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(fit_usage_text().c_str(), stderr);
        return 1;
    }
    fit_command_line cl;
    std::string bad;
    switch (parse_fit_command_line(argc, argv, cl, bad)) {
        case fit_parse::help:
            std::fputs(fit_usage_text().c_str(), stdout);
            return 0;
        case fit_parse::refused:
            std::fputs(bad.c_str(), stderr);
            return 1;
        case fit_parse::run:
            break;
    }
    frame f;
    std::string error;
    if (!read_frame(cl.image.c_str(), f, error)) {
        std::fprintf(stderr, "velmora_fit: %s", error.c_str());
        return 1;
    }
    fit_options o = fit_options_of(cl);
    if (!sun_from_ephemeris(cl, f, o, error)) {
        std::fputs(error.c_str(), stderr);
        return 1;
    }
    disk_fit d;
    const fit_status s = fit_disk(f, o, d);
    if (s != fit_status::ok) {
        std::fprintf(stderr, "velmora_fit: %s: %s%s\n", cl.image.c_str(), fit_failure_text(s),
                     s == fit_status::phase_unknown
                         ? " (give --sun-pa and --phase, or --planet and the time)"
                         : "");
        return 1;
    }
    const limb_set l = limb_of(d);
    switch (output_of(cl)) {
        case fit_output::text:
            print_text(d);
            break;
        case fit_output::json:
            print_json(d);
            break;
        case fit_output::velmora:
            std::printf("%.3f %.3f %.3f %.3f\n", l.ex, l.ey, l.wx, l.wy);
            break;
        case fit_output::velmora_phase:
            std::printf("%.3f %.3f %.3f %.3f\n", l.nx, l.ny, l.sx, l.sy);
            break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return run_within_resources([&] { return run(argc, argv); },
                                [] {
                                    std::fprintf(stderr, "velmora_fit: %s", memory_failed_line);
                                    return 1;
                                });
}
