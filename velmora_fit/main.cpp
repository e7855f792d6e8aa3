// velmora_fit: finds the planet's disk in a frame and prints its centre, radii, orientation and
// the limb points the mapping programs take.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fit_disk.h"
#include "json_text.h"
#include "read_image.h"

namespace
{

constexpr const char* usage_text =
    "usage: velmora_fit [--json] [--for velmora|velmora_phase] [--pa DEG] [--flattening F]\n"
    "                   [--ithr N] IMGFILE\n"
    "Fits the planet's limb in IMGFILE (PPM, PGM, PNG, TIFF, FITS or JPEG) and prints the disk's "
    "centre, radii, position angle,\n"
    "sky level, RMS residual and the limb points for the mapping programs.\n"
    "  --json            one JSON object\n"
    "  --for PROGRAM     only the limb points: velmora takes XLO YLO XLW YLW (east, west),\n"
    "                    velmora_phase takes XLN YLN XLS YLS (north, south)\n"
    "  --pa DEG          position angle of the north pole, counterclockwise from up\n"
    "  --flattening F    fixes the polar radius at ra * (1 - F), 0 <= F < 1\n"
    "  --ithr N          planet/sky threshold on the channel mean, 0...255\n";

enum class output { text, json, velmora, velmora_phase };

struct options {
    fit_options fit;
    output out = output::text;
    const char* image = nullptr;
    bool help = false;
};

bool read_number(const char* text, double& v)
{
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(text, &end);
    return *end == '\0' && errno == 0 && std::isfinite(v);
}

// The error line for a bad command line, or empty.
std::string parse(int argc, char** argv, options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--json") {
            o.out = output::json;
        } else if (a == "--for" || a == "--pa" || a == "--flattening" || a == "--ithr") {
            if (i + 1 >= argc) return "missing value after " + a;
            const char* v = argv[++i];
            double x = 0;
            if (a == "--for") {
                if (std::strcmp(v, "velmora") == 0) {
                    o.out = output::velmora;
                } else if (std::strcmp(v, "velmora_phase") == 0) {
                    o.out = output::velmora_phase;
                } else {
                    return std::string("--for must be velmora or velmora_phase, not ") + v;
                }
            } else if (!read_number(v, x)) {
                return "malformed value for " + a + ": " + v;
            } else if (a == "--pa") {
                o.fit.pa_given = true;
                o.fit.pa_deg = x;
            } else if (a == "--flattening") {
                if (!(x >= 0 && x < 1)) return "--flattening must lie within 0 <= F < 1";
                o.fit.flattening_given = true;
                o.fit.flattening = x;
            } else {
                if (!(x >= 0 && x <= 255)) return "--ithr must lie within 0...255";
                o.fit.ithr_given = true;
                o.fit.ithr = x;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option: " + a;
        } else if (o.image) {
            return "unexpected argument: " + a;
        } else {
            o.image = argv[i];
        }
    }
    if (!o.help && !o.image) return "missing IMGFILE";
    return {};
}

struct limb_set {
    double ex, ey, wx, wy, nx, ny, sx, sy;
};

limb_set limb_of(const disk_fit& d)
{
    const double pa = d.pa_deg * (3.141592653589793 / 180);
    const double c = std::cos(pa), s = std::sin(pa);
    return {d.x + d.ra * c, d.y - d.ra * s, d.x - d.ra * c, d.y + d.ra * s,
            d.x - d.rp * s, d.y - d.rp * c, d.x + d.rp * s, d.y + d.rp * c};
}

std::string json_pair(double a, double b)
{
    std::string s = "[";
    s += json_number(a);
    s += ", ";
    s += json_number(b);
    s += "]";
    return s;
}

void print_json(const disk_fit& d)
{
    const limb_set l = limb_of(d);
    std::printf(
        "{\"x\": %s, \"y\": %s, \"ra\": %s, \"rp\": %s, \"pa\": %s, \"pa_fitted\": %s, "
        "\"sky\": %s, \"rms\": %s, \"edge_points\": %d, \"limb\": {\"east\": %s, \"west\": %s, "
        "\"north\": %s, \"south\": %s}}\n",
        json_number(d.x).c_str(), json_number(d.y).c_str(), json_number(d.ra).c_str(),
        json_number(d.rp).c_str(), json_number(d.pa_deg).c_str(), d.pa_fitted ? "true" : "false",
        json_number(d.sky).c_str(), json_number(d.rms).c_str(), d.edge_points,
        json_pair(l.ex, l.ey).c_str(), json_pair(l.wx, l.wy).c_str(), json_pair(l.nx, l.ny).c_str(),
        json_pair(l.sx, l.sy).c_str());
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(usage_text, stderr);
        return 1;
    }
    options o;
    const std::string bad = parse(argc, argv, o);
    if (o.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (!bad.empty()) {
        std::fprintf(stderr, "velmora_fit: %s\n", bad.c_str());
        return 1;
    }
    frame f;
    std::string error;
    if (!read_frame(o.image, f, error)) {
        std::fprintf(stderr, "velmora_fit: %s", error.c_str());
        return 1;
    }
    disk_fit d;
    const fit_status s = fit_disk(f, o.fit, d);
    if (s != fit_status::ok) {
        std::fprintf(stderr, "velmora_fit: %s: %s\n", o.image, fit_failure_text(s));
        return 1;
    }
    const limb_set l = limb_of(d);
    switch (o.out) {
        case output::text:
            print_text(d);
            break;
        case output::json:
            print_json(d);
            break;
        case output::velmora:
            std::printf("%.3f %.3f %.3f %.3f\n", l.ex, l.ey, l.wx, l.wy);
            break;
        case output::velmora_phase:
            std::printf("%.3f %.3f %.3f %.3f\n", l.nx, l.ny, l.sx, l.sy);
            break;
    }
    return 0;
}
