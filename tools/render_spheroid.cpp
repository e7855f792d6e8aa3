// render_spheroid: writes a test scene of the true-spheroid renderer (an oblate planet,
// optionally Saturn's rings) as PPM/PGM, PNG, TIFF or FITS, and with --json prints its
// geometry as the file shows it.
#include "render_spheroid.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr const char* usage_text =
    "usage: render_spheroid [options] OUTFILE\n"
    "Renders an oblate planet seen from the Earth's direction into OUTFILE (.ppm .pgm .png\n"
    ".tif .fits by its extension).\n"
    "  --size WxH             frame size (640x480)\n"
    "  --centre X,Y           planet's centre as the sky shows it (the frame's centre)\n"
    "  --radius PX            equatorial radius (0.4 x the shorter side; 0.17 x with rings)\n"
    "  --planet NAME          mercury, venus, mars, jupiter (default) or saturn: radii, texture\n"
    "  --radii A,C            equatorial and polar radius, km\n"
    "  --b0 DEG --cm DEG --pa DEG   tilt (B0 = -DE), central meridian, pole's position angle\n"
    "  --sun LON,LAT          the sub-solar point: west longitude and the Sun's planetocentric\n"
    "                         declination, as velmora_map takes it (default: behind the Earth)\n"
    "  --rings                Saturn's rings and their shadows\n"
    "  --texture NAME|FILE    flat, banded (jupiter), saturn, mars, mercury, venus, lines, or an\n"
    "                         equirectangular PPM/PNG image (default: the planet's)\n"
    "  --texture-rows graphic|centric   latitude of the image's (and lines') rows (graphic)\n"
    "  --texture-grid map|cells         the image's sample grid (map: as the suite's maps)\n"
    "  --lines-lat L,...  --lines-lon L,...  --line-width SIGMA   lines texture (0.2 degrees)\n"
    "  --spot LAT,LON,SIGMA,LEVEL       a spot (repeatable): level < 1 dark, > 1 bright\n"
    "  --law none|minnaert:K|minnaert:KR,KG,KB|linear:BETA   photometric law (none)\n"
    "  --albedo A             scale of the law (1)\n"
    "  --supersample N        N x N rays a pixel (3)\n"
    "  --sky V  --sky-gradient GX,GY  --night V   background and night side, linear 0...1\n"
    "  --blur SIGMA --noise SIGMA --seed N --gain G   seeing, noise, exposure (G > 1 clips)\n"
    "  --mirror --turn        store the frame mirrored left-right / turned by 180 degrees\n"
    "  --depth 8|16 (16)  --grey r|g|b|l  --fits-float  --fits-bottom-up\n"
    "  --date-obs UTC --exptime S       FITS keywords\n"
    "  --threads N            (all cores, at most 8; the same bytes for any N)\n"
    "  --json                 print the geometry as the file shows it\n"
    "  --border-fade PX       the frame fades to 0 over PX at its edges (a stack's border)\n"
    "  --texture-map GPP      instead of a frame, write the texture itself as a map at GPP\n"
    "                         degrees a pixel, in --texture-rows' latitude:\n"
    "  --map-layout equatorial|north|south  (equatorial: column j at west longitude (W - j) GPP,\n"
    "                         row i at latitude (H/2 - i) GPP; polar: the pole at the centre)\n"
    "  --map-size N           the polar map's side (2 x int(30 / GPP + 0.5): 30 degrees)\n";

struct options {
    spheroid::scene s;
    spheroid::file_options file;
    std::string out;
    std::string planet = "jupiter";
    std::string texture_name;
    bool size_given = false, centre_given = false, radius_given = false, radii_given = false;
    bool json = false, help = false;
    double texture_map_gpp = 0.0;  // > 0: write the texture as a map instead of a frame
    std::string map_layout = "equatorial";
    int map_size = 0;
    std::string rows = "graphic", grid = "map";
};

bool read_double(const std::string& text, double& v)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(v);
}

bool read_int(const std::string& text, long long lo, long long hi, int& v)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || n < lo || n > hi) return false;
    v = static_cast<int>(n);
    return true;
}

// Numbers separated by `sep`: exactly n of them (n = 0: one or more).
bool read_list(const std::string& text, char sep, std::size_t n, std::vector<double>& out)
{
    out.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(sep, start);
        double v = 0.0;
        if (!read_double(
                text.substr(start, at == std::string::npos ? std::string::npos : at - start), v))
            return false;
        out.push_back(v);
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return n == 0 || out.size() == n;
}

bool read_law(const std::string& text, spheroid::photometry& p)
{
    std::vector<double> v;
    if (text == "none") {
        p.kind = spheroid::law::none;
        return true;
    }
    if (text.rfind("minnaert:", 0) == 0 && read_list(text.substr(9), ',', 0, v) &&
        (v.size() == 1 || v.size() == 3)) {
        p.kind = spheroid::law::minnaert;
        for (int c = 0; c < 3; ++c) p.k[c] = v[v.size() == 1 ? 0 : c];
        return true;
    }
    if (text.rfind("linear:", 0) == 0 && read_list(text.substr(7), ',', 1, v)) {
        p.kind = spheroid::law::linear;
        p.beta = v[0];
        return true;
    }
    return false;
}

const char* const value_flags[] = {
    "--size",         "--centre",       "--radius",     "--planet",      "--radii",
    "--b0",           "--cm",           "--pa",         "--sun",         "--texture",
    "--texture-rows", "--texture-grid", "--lines-lat",  "--lines-lon",   "--line-width",
    "--spot",         "--law",          "--albedo",     "--supersample", "--sky",
    "--sky-gradient", "--night",        "--blur",       "--noise",       "--seed",
    "--gain",         "--depth",        "--grey",       "--date-obs",    "--exptime",
    "--threads",      "--texture-map",  "--map-layout", "--map-size",    "--border-fade"};

bool takes_value(const std::string& flag)
{
    for (const char* f : value_flags)
        if (flag == f) return true;
    return false;
}

// One flag and its value; an error message when it fails.
std::string read_flag(const std::string& flag, const std::string& value, options& o)
{
    spheroid::scene& s = o.s;
    spheroid::view& g = s.geo;
    std::vector<double> v;
    bool ok = true;
    if (flag == "--size") {
        const std::size_t x = value.find('x');
        ok = x != std::string::npos && read_int(value.substr(0, x), 1, 100000, g.width) &&
             read_int(value.substr(x + 1), 1, 100000, g.height);
        o.size_given = true;
    } else if (flag == "--centre") {
        ok = read_list(value, ',', 2, v);
        if (ok) g.x = v[0], g.y = v[1];
        o.centre_given = true;
    } else if (flag == "--radius") {
        ok = read_double(value, g.ra) && g.ra > 0.0;
        o.radius_given = true;
    } else if (flag == "--planet") {
        ok = spheroid::planet_radii(value).has_value();
        o.planet = value;
    } else if (flag == "--radii") {
        ok = read_list(value, ',', 2, v);
        if (ok) g.body = {v[0], v[1]};
        o.radii_given = true;
    } else if (flag == "--b0") {
        ok = read_double(value, g.b0_deg) && std::fabs(g.b0_deg) < 90.0;
    } else if (flag == "--cm") {
        ok = read_double(value, g.cm_deg);
    } else if (flag == "--pa") {
        ok = read_double(value, g.pa_deg);
    } else if (flag == "--sun") {
        ok = read_list(value, ',', 2, v) && std::fabs(v[1]) <= 90.0;
        if (ok) g.sun_at_earth = false, g.sun_lon_deg = v[0], g.ds_deg = v[1];
    } else if (flag == "--texture") {
        o.texture_name = value;
        ok = !value.empty();
    } else if (flag == "--texture-rows") {
        o.rows = value;
        ok = value == "graphic" || value == "centric";
    } else if (flag == "--texture-grid") {
        o.grid = value;
        ok = value == "map" || value == "cells";
    } else if (flag == "--lines-lat") {
        ok = read_list(value, ',', 0, s.tex.line_lats_deg);
    } else if (flag == "--lines-lon") {
        ok = read_list(value, ',', 0, s.tex.line_lons_deg);
    } else if (flag == "--line-width") {
        ok = read_double(value, s.tex.line_sigma_deg) && s.tex.line_sigma_deg > 0.0;
    } else if (flag == "--spot") {
        ok = read_list(value, ',', 4, v) && v[2] > 0.0 && v[3] >= 0.0;
        if (ok) s.tex.spots.push_back({v[0], v[1], v[2], v[3]});
    } else if (flag == "--law") {
        ok = read_law(value, s.phot);
    } else if (flag == "--albedo") {
        ok = read_double(value, s.phot.albedo) && s.phot.albedo >= 0.0;
    } else if (flag == "--supersample") {
        ok = read_int(value, 1, 16, s.supersample);
    } else if (flag == "--sky") {
        ok = read_double(value, s.sky);
    } else if (flag == "--sky-gradient") {
        ok = read_list(value, ',', 2, v);
        if (ok) s.sky_gx = v[0], s.sky_gy = v[1];
    } else if (flag == "--night") {
        ok = read_double(value, s.night) && s.night >= 0.0;
    } else if (flag == "--blur") {
        ok = read_double(value, s.blur_sigma) && s.blur_sigma >= 0.0 && s.blur_sigma <= 100.0;
    } else if (flag == "--noise") {
        ok = read_double(value, s.noise_sigma) && s.noise_sigma >= 0.0;
    } else if (flag == "--seed") {
        int seed = 0;
        ok = read_int(value, 0, 2000000000, seed);
        s.noise_seed = static_cast<std::uint64_t>(seed);
    } else if (flag == "--gain") {
        ok = read_double(value, s.gain) && s.gain >= 0.0;
    } else if (flag == "--depth") {
        ok = read_int(value, 8, 16, o.file.depth) && (o.file.depth == 8 || o.file.depth == 16);
    } else if (flag == "--grey") {
        const char* names[] = {"r", "g", "b", "l"};
        ok = false;
        for (int i = 0; i < 4; ++i)
            if (value == names[i]) o.file.grey = i, ok = true;
    } else if (flag == "--date-obs") {
        o.file.date_obs = value;
        ok = !value.empty();
    } else if (flag == "--exptime") {
        ok = read_double(value, o.file.exptime) && o.file.exptime >= 0.0;
    } else if (flag == "--texture-map") {
        ok = read_double(value, o.texture_map_gpp) && o.texture_map_gpp >= 0.01 &&
             o.texture_map_gpp <= 90.0;
    } else if (flag == "--map-layout") {
        o.map_layout = value;
        ok = value == "equatorial" || value == "north" || value == "south";
    } else if (flag == "--map-size") {
        ok = read_int(value, 2, 100000, o.map_size);
    } else if (flag == "--border-fade") {
        ok = read_double(value, s.border_fade) && s.border_fade >= 0.0;
    } else if (flag == "--threads") {
        ok = read_int(value, 1, 1024, s.threads);
    }
    return ok ? std::string() : "malformed value for " + flag + ": " + value;
}

std::string read_arguments(int argc, char** argv, options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--rings") {
            o.s.geo.rings = true;
        } else if (a == "--mirror") {
            o.s.geo.mirror = true;
        } else if (a == "--turn") {
            o.s.geo.turn = true;
        } else if (a == "--fits-float") {
            o.file.fits_float = true;
        } else if (a == "--fits-bottom-up") {
            o.file.fits_bottom_up = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (takes_value(a)) {
            if (i + 1 >= argc) return "missing value after " + a;
            const std::string why = read_flag(a, argv[++i], o);
            if (!why.empty()) return why;
        } else if (a.rfind("--", 0) == 0) {
            return "unknown option: " + a;
        } else if (o.out.empty()) {
            o.out = a;
        } else {
            return "unexpected argument: " + a;
        }
    }
    return {};
}

// The defaults that follow from the others, and the texture.
std::string complete(options& o)
{
    spheroid::scene& s = o.s;
    spheroid::view& g = s.geo;
    if (o.out.empty()) return "OUTFILE is required";
    spheroid::file_format format{};
    if (!spheroid::format_from_name(o.out, format))
        return o.out + ": unknown extension (ppm, pgm, png, tif, tiff, fits, fit)";
    if (!o.radii_given) g.body = *spheroid::planet_radii(o.planet);
    if (!o.centre_given) g.x = (g.width - 1) / 2.0, g.y = (g.height - 1) / 2.0;
    if (!o.radius_given) g.ra = (g.rings ? 0.17 : 0.4) * std::min(g.width, g.height);
    std::string name = o.texture_name.empty() ? o.planet : o.texture_name;
    spheroid::texture_kind kind{};
    const spheroid::latitude_kind rows =
        o.rows == "graphic" ? spheroid::latitude_kind::graphic : spheroid::latitude_kind::centric;
    if (spheroid::texture_kind_from_name(name, kind)) {
        s.tex.kind = kind;
    } else {
        auto img = std::make_shared<spheroid::texture_image>();
        const std::string why = spheroid::read_texture_image(name, *img);
        if (!why.empty()) return "--texture: " + why;
        s.tex.kind = spheroid::texture_kind::image;
        s.tex.image = img;
        s.tex.grid = o.grid == "map" ? spheroid::image_grid::map : spheroid::image_grid::cells;
    }
    s.tex.image_rows = rows;
    s.tex.line_rows = rows;
    if ((o.file.fits_float || o.file.fits_bottom_up || !o.file.date_obs.empty() ||
         o.file.exptime >= 0.0) &&
        format != spheroid::file_format::fits)
        return "--fits-float, --fits-bottom-up, --date-obs and --exptime need a FITS OUTFILE";
    return spheroid::scene_problem(s);
}

void print_json(const options& o)
{
    const spheroid::geometry g = spheroid::make_geometry(o.s.geo);
    double x = 0, y = 0;
    spheroid::file_from_sky(g, g.v.x, g.v.y, x, y);
    double pa = g.v.pa_deg;
    if (g.v.mirror) pa = -pa;
    if (g.v.turn) pa += 180.0;
    pa = std::fmod(pa, 360.0);
    if (pa < 0) pa += 360.0;
    const double rp = spheroid::apparent_polar_radius(g.v);
    const double ring = g.v.ra * spheroid::ring_a_outer_km / g.v.body.a_km;
    std::printf(
        "{\"width\": %d, \"height\": %d, \"disk\": {\"x\": %.6f, \"y\": %.6f, \"ra\": %.6f, "
        "\"rp\": %.6f, \"pa\": %.6f}, \"flattening\": %.9f, \"b0\": %.6f, \"cm\": %.6f, "
        "\"rings\": %s, \"ring_outer\": {\"a\": %.6f, \"b\": %.6f}}\n",
        g.v.width, g.v.height, x, y, g.v.ra, rp, pa, spheroid::flattening(g.v), g.v.b0_deg,
        g.v.cm_deg, g.v.rings ? "true" : "false", g.v.rings ? ring : 0.0,
        g.v.rings ? ring * std::fabs(g.toward[2]) : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    options o;
    std::string why = read_arguments(argc, argv, o);
    if (why.empty() && o.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (why.empty()) why = complete(o);
    if (!why.empty()) {
        std::fprintf(stderr, "render_spheroid: %s\n", why.c_str());
        return 1;
    }
    if (o.texture_map_gpp > 0.0) {
        const double gpp = o.texture_map_gpp;
        spheroid::map_layout m = spheroid::equatorial_layout(gpp);
        if (o.map_layout != "equatorial") {
            const int size = o.map_size > 0 ? o.map_size : 2 * static_cast<int>(30.0 / gpp + 0.5);
            m = spheroid::polar_layout(o.map_layout == "north" ? spheroid::map_kind::north_polar
                                                               : spheroid::map_kind::south_polar,
                                       gpp, size);
        }
        const spheroid::texture_image img = spheroid::texture_on_map(
            o.s.tex, m, o.s.tex.image_rows, spheroid::flattening(o.s.geo), o.s.threads);
        spheroid::frame map;
        map.width = img.width;
        map.height = img.height;
        map.rgb = img.rgb;
        why = spheroid::write_frame(o.out, map, o.file);
        if (!why.empty()) {
            std::fprintf(stderr, "render_spheroid: %s\n", why.c_str());
            return 1;
        }
        return 0;
    }
    const spheroid::frame f = spheroid::render_frame(o.s);
    if (f.width == 0) {
        std::fprintf(stderr, "render_spheroid: out of memory for a %d x %d frame\n", o.s.geo.width,
                     o.s.geo.height);
        return 1;
    }
    why = spheroid::write_frame(o.out, f, o.file);
    if (!why.empty()) {
        std::fprintf(stderr, "render_spheroid: %s\n", why.c_str());
        return 1;
    }
    if (o.json) print_json(o);
    return 0;
}
