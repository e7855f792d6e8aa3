// render_disk: writes a synthetic planetary disk as a binary PPM/PGM file and
// prints the four limb points one would give the mapping programs for it.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render.h"

namespace
{

constexpr const char* usage_text =
    "usage: render_disk --out FILE [--size WxH] [--centre X,Y] [--radius R]\n"
    "         [--polar-radius R] [--posangle DEG] [--cm DEG] [--b0 DEG] [--beta B]\n"
    "         [--phase DEG] [--supersample N] [--sky V] [--maxval 255|65535] [--grey]\n"
    "         [--sky-gradient GX,GY] [--blur SIGMA] [--noise SIGMA] [--seed N]\n"
    "         [--shadow X,Y,R]... [--marking LAT,LON,RADIUS,DEPTH]... [--depth 8|16]\n"
    "         [--minnaert K] [--night V] [--fade LEFT,RIGHT,TOP,BOTTOM]\n"
    "--minnaert K lights the disk by Minnaert's law mu0^k mu^(k-1) instead of --beta's; --night\n"
    "V is the level of its unlit side; --fade makes the frame's edges fall off to black over\n"
    "that many px, as a stack of drifting frames does.\n"
    "--depth 16 renders 16-bit samples (v * 257 before rounding); --maxval 65535 stores the\n"
    "8-bit samples at 16 bits.\n"
    "Prints the east, west, north and south limb points (x y) of the disk.\n";

constexpr long long max_pixels = 200000000;  // 600 MB of raster

struct options {
    render::disk_scene scene;
    std::string out;
    render::ppm_encoding enc;
    bool centre_given = false;
    bool radius_given = false;
    bool polar_given = false;
    bool help = false;
    int depth = 8;
};

bool read_double(const char* text, double& v)
{
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(text, &end);
    return *end == '\0' && errno == 0 && std::isfinite(v);
}

bool read_int(const char* text, int& v)
{
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || n < -1000000000L || n > 1000000000L) return false;
    v = static_cast<int>(n);
    return true;
}

// Comma-separated numbers, exactly n of them.
bool read_list(const char* text, double* out, int n)
{
    std::string rest = text;
    for (int i = 0; i < n; ++i) {
        const std::size_t comma = rest.find(',');
        if ((i < n - 1) != (comma != std::string::npos)) return false;
        const std::string part = rest.substr(0, comma);
        if (!read_double(part.c_str(), out[i])) return false;
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return true;
}

// "A<sep>B" into two parts.
bool split_pair(const char* text, char sep, std::string& a, std::string& b)
{
    const char* at = std::strchr(text, sep);
    if (!at || std::strchr(at + 1, sep)) return false;
    a.assign(text, at);
    b.assign(at + 1);
    return true;
}

bool read_size(const char* text, int& w, int& h)
{
    std::string a, b;
    return split_pair(text, 'x', a, b) && read_int(a.c_str(), w) && read_int(b.c_str(), h);
}

bool read_centre(const char* text, double& x, double& y)
{
    std::string a, b;
    return split_pair(text, ',', a, b) && read_double(a.c_str(), x) && read_double(b.c_str(), y);
}

bool takes_value(const std::string& flag)
{
    static constexpr const char* flags[] = {
        "--out",     "--size",         "--centre",   "--radius", "--polar-radius", "--posangle",
        "--cm",      "--b0",           "--beta",     "--phase",  "--supersample",  "--sky",
        "--maxval",  "--sky-gradient", "--blur",     "--noise",  "--seed",         "--shadow",
        "--marking", "--depth",        "--minnaert", "--night",  "--fade"};
    for (const char* f : flags)
        if (flag == f) return true;
    return false;
}

// Reads the flag at argv[i] (and its value); an error message when it fails.
std::string read_flag(int argc, char** argv, int& i, options& o)
{
    const std::string flag = argv[i];
    if (flag == "--grey") {
        o.enc.grey = true;
        return {};
    }
    if (flag == "--help" || flag == "-h") {
        o.help = true;
        return {};
    }
    if (!takes_value(flag))
        return (flag.rfind("--", 0) == 0 ? "unknown flag: " : "unexpected argument: ") + flag;
    if (i + 1 >= argc) return "missing value after " + flag;
    const char* value = argv[++i];
    render::disk_scene& s = o.scene;
    bool ok = true;
    if (flag == "--out") {
        o.out = value;
        ok = !o.out.empty();
    } else if (flag == "--size") {
        ok = read_size(value, s.width, s.height);
    } else if (flag == "--centre") {
        ok = read_centre(value, s.xc, s.yc);
        o.centre_given = true;
    } else if (flag == "--radius") {
        ok = read_double(value, s.ra);
        o.radius_given = true;
    } else if (flag == "--polar-radius") {
        ok = read_double(value, s.rp);
        o.polar_given = true;
    } else if (flag == "--posangle") {
        ok = read_double(value, s.posangle_deg);
    } else if (flag == "--cm") {
        ok = read_double(value, s.cm_deg);
    } else if (flag == "--b0") {
        ok = read_double(value, s.b0_deg);
    } else if (flag == "--beta") {
        ok = read_double(value, s.beta);
    } else if (flag == "--phase") {
        ok = read_double(value, s.phase_deg);
    } else if (flag == "--supersample") {
        ok = read_int(value, s.supersample);
    } else if (flag == "--sky") {
        ok = read_double(value, s.sky);
    } else if (flag == "--sky-gradient") {
        ok = read_centre(value, s.sky_gx, s.sky_gy);
    } else if (flag == "--blur") {
        ok = read_double(value, s.blur_sigma);
    } else if (flag == "--noise") {
        ok = read_double(value, s.noise_sigma);
    } else if (flag == "--seed") {
        int seed = 0;
        ok = read_int(value, seed) && seed >= 0;
        s.noise_seed = static_cast<unsigned long long>(seed);
    } else if (flag == "--shadow") {
        double v[3];
        ok = read_list(value, v, 3);
        s.shadows.push_back({v[0], v[1], v[2]});
    } else if (flag == "--marking") {
        double v[4];
        ok = read_list(value, v, 4);
        s.markings.push_back({v[0], v[1], v[2], v[3]});
    } else if (flag == "--minnaert") {
        ok = read_double(value, s.minnaert_k);
    } else if (flag == "--night") {
        ok = read_double(value, s.night);
    } else if (flag == "--fade") {
        double v[4];
        ok = read_list(value, v, 4);
        s.fade_left = v[0];
        s.fade_right = v[1];
        s.fade_top = v[2];
        s.fade_bottom = v[3];
    } else if (flag == "--depth") {
        ok = read_int(value, o.depth);
    } else {  // --maxval
        ok = read_int(value, o.enc.maxval);
    }
    if (ok) return {};
    return "malformed value for " + flag + ": " + value;
}

// Fills the defaults that depend on the image size, then checks the ranges.
const char* complete_and_check(options& o)
{
    render::disk_scene& s = o.scene;
    if (o.out.empty()) return "--out FILE is required";
    if (s.width < 1 || s.height < 1) return "--size: width and height must be at least 1";
    if (static_cast<long long>(s.width) * s.height > max_pixels) return "--size: image too large";
    if (!o.centre_given) {
        s.xc = (s.width - 1) / 2.0;
        s.yc = (s.height - 1) / 2.0;
    }
    if (!o.radius_given) s.ra = 0.4 * (s.width < s.height ? s.width : s.height);
    if (!o.polar_given) s.rp = s.ra;
    if (!(s.ra > 0.0)) return "--radius must be positive";
    if (!(s.rp > 0.0)) return "--polar-radius must be positive";
    if (s.b0_deg < -90.0 || s.b0_deg > 90.0) return "--b0 must lie within -90...90";
    if (s.beta < 0.0) return "--beta must not be negative";
    if (s.phase_deg < -180.0 || s.phase_deg > 180.0) return "--phase must lie within -180...180";
    if (s.supersample < 1 || s.supersample > 16) return "--supersample must lie within 1...16";
    if (s.sky < 0.0 || s.sky > 255.0) return "--sky must lie within 0...255";
    if (s.minnaert_k < 0.0 || s.minnaert_k > 3.0) return "--minnaert must lie within 0...3";
    if (s.night < 0.0 || s.night > 255.0) return "--night must lie within 0...255";
    if (s.fade_left < 0.0 || s.fade_right < 0.0 || s.fade_top < 0.0 || s.fade_bottom < 0.0)
        return "--fade widths must not be negative";
    if (o.enc.maxval != 255 && o.enc.maxval != 65535) return "--maxval must be 255 or 65535";
    if (o.depth != 8 && o.depth != 16) return "--depth must be 8 or 16";
    if (s.blur_sigma < 0.0 || s.blur_sigma > 50.0) return "--blur must lie within 0...50";
    if (s.noise_sigma < 0.0 || s.noise_sigma > 255.0) return "--noise must lie within 0...255";
    for (const render::dark_disk& d : s.shadows)
        if (!(d.r > 0.0)) return "--shadow radius must be positive";
    for (const render::dark_marking& m : s.markings)
        if (!(m.radius_deg > 0.0) || m.depth < 0.0 || m.depth > 1.0)
            return "--marking needs a positive radius and a depth within 0...1";
    return nullptr;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "render_disk: %s\n", message.c_str());
    return 1;
}

void print_limb_points(const render::disk_scene& s)
{
    const render::limb_points l = render::disk_limb_points(s);
    std::printf("east %.3f %.3f\n", l.east.x, l.east.y);
    std::printf("west %.3f %.3f\n", l.west.x, l.west.y);
    std::printf("north %.3f %.3f\n", l.north.x, l.north.y);
    std::printf("south %.3f %.3f\n", l.south.x, l.south.y);
}

}  // namespace

int main(int argc, char** argv)
{
    options o;
    for (int i = 1; i < argc; ++i) {
        const std::string err = read_flag(argc, argv, i, o);
        if (!err.empty()) return fail(err);
    }
    if (o.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (const char* err = complete_and_check(o)) return fail(err);

    bool written = false;
    if (o.depth == 16) {
        const std::vector<unsigned short> rgb = render::render_disk16(o.scene);
        if (rgb.empty()) return fail("cannot render this scene");
        written = render::write_ppm16_file(o.out, o.scene.width, o.scene.height, rgb, o.enc.grey);
    } else {
        const std::vector<unsigned char> rgb = render::render_disk(o.scene);
        if (rgb.empty()) return fail("cannot render this scene");
        written = render::write_ppm_file(o.out, o.scene.width, o.scene.height, rgb, o.enc);
    }
    if (!written) return fail("cannot write " + o.out + ": " + std::strerror(errno));
    print_limb_points(o.scene);
    return 0;
}
