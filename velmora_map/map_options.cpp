#include "map_options.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace
{

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string range_message(const char* what, const std::string& option, const std::string& value,
                          const char* range)
{
    return std::string(what) + " " + option + " " + value + " is invalid (must be " + range +
           ").\n";
}

// Splits "a,b,c" into numbers; false unless every part is a number and the
// count is one of min...max.
bool read_list(const std::string& text, size_t min, size_t max, std::vector<double>& out)
{
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? comma : comma - start);
        double v = 0;
        if (!parse_number(part.c_str(), v)) return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out.size() >= min && out.size() <= max;
}

bool extension_format(const std::string& path, map_format& format)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string ext = lower(std::string_view(path).substr(dot));
    if (ext == ".png") {
        format = map_format::png;
        return true;
    }
    if (ext == ".ppm") {
        format = map_format::ppm;
        return true;
    }
    return false;
}

struct reader {
    map_options& opt;
    std::string& message;

    // A number within lo...hi, with the message naming the option.
    bool number(const std::string& name, const std::string& value, const char* what, double lo,
                double hi, const char* range, double& out)
    {
        double v = 0;
        if (!parse_number(value.c_str(), v) || v < lo || v > hi) {
            message = range_message(what, name, value, range);
            return false;
        }
        out = v;
        return true;
    }

    bool option(const std::string& name, const std::string& value)
    {
        double v = 0;
        std::vector<double> list;
        if (name == "--planet") {
            opt.planet = value;
        } else if (name == "--time") {
            opt.time = value;
        } else if (name == "--system") {
            const std::string s = lower(value);
            if (s != "i" && s != "ii" && s != "iii") {
                message =
                    "Longitude system --system " + value + " is invalid (must be I, II or III).\n";
                return false;
            }
            opt.system = s == "i" ? "I" : s == "ii" ? "II" : "III";
        } else if (name == "--cm") {
            if (!number(name, value, "Central meridian", 0, 360, "in range 0...360", v))
                return false;
            opt.cm = v;
        } else if (name == "--b0") {
            if (!number(name, value, "Inclination", -90, 90, "in range -90...+90", v)) return false;
            opt.b0 = v;
        } else if (name == "--north") {
            if (!number(name, value, "Direction of north", -360, 360, "in range -360...360", v))
                return false;
            opt.north = v;
        } else if (name == "--pa") {
            if (!number(name, value, "Position angle", -180, 180, "in range -180...180", v))
                return false;
            opt.pa = v;
        } else if (name == "--sun") {
            if (!read_list(value, 2, 2, list) || list[0] < 0 || list[0] > 360 || list[1] < -90 ||
                list[1] > 90) {
                message = range_message("Sub-solar point", name, value,
                                        "LON,LAT with LON 0...360 and LAT -90...+90");
                return false;
            }
            opt.sun = sun_point{list[1], list[0]};
        } else if (name == "--disk") {
            if (!read_list(value, 3, 4, list) || !(list[2] > 0) ||
                (list.size() == 4 && !(list[3] > 0))) {
                message = range_message("Disk", name, value, "X,Y,RA[,RP] with radii above 0");
                return false;
            }
            explicit_disk d;
            d.x = list[0];
            d.y = list[1];
            d.ra = list[2];
            d.rp_given = list.size() == 4;
            d.rp = d.rp_given ? list[3] : list[2];
            opt.disk = d;
        } else if (name == "--ithr") {
            if (!number(name, value, "Intensity threshold", 0, 255, "in range 0...255", v))
                return false;
            opt.ithr = v;
        } else if (name == "--projection") {
            if (const auto p = layout_from_name(value)) {
                opt.projection = *p;
            } else {
                message = "Projection --projection " + value +
                          " is invalid (must be equatorial, north or south).\n";
                return false;
            }
        } else if (name == "--min-lat") {
            if (!number(name, value, "Latitude limit", 0, 90, "in range 0...90", opt.min_lat))
                return false;
        } else if (name == "--gpp") {
            if (!number(name, value, "Degrees per pixel", 0.0001, 360, "in range 0.0001...360", v))
                return false;
            opt.gpp = v;
        } else if (name == "--delta") {
            if (!number(name, value, "Angular range", 0, 90, "in range 0...90", opt.delta))
                return false;
        } else if (name == "--beta") {
            if (!number(name, value, "Limb darkening coefficient", 0, 1e6, "0 or more", opt.beta))
                return false;
        } else if (name == "--depth") {
            if (value != "8" && value != "16") {
                message = "Depth --depth " + value + " is invalid (must be 8 or 16).\n";
                return false;
            }
            opt.depth = value == "8" ? 8 : 16;
        } else if (name == "--threads") {
            if (!number(name, value, "Thread count", 0, 256, "in range 0...256", v) ||
                v != std::floor(v)) {
                message = range_message("Thread count", name, value, "a whole number 0...256");
                return false;
            }
            opt.threads = static_cast<int>(v);
        } else {
            message = "Unknown option " + name + " (see --help).\n";
            return false;
        }
        return true;
    }
};

bool is_flag(const std::string& name)
{
    return name == "--flip" || name == "--pole-mark" || name == "--json" ||
           name == "--skip-existing" || name == "--help";
}

bool set_flag(map_options& opt, const std::string& name)
{
    if (name == "--flip") opt.flip = true;
    if (name == "--pole-mark") opt.pole_mark = true;
    if (name == "--json") opt.json = true;
    if (name == "--skip-existing") opt.skip_existing = true;
    return name == "--help";
}

}  // namespace

parse_outcome parse_map_options(int argc, char** argv, map_options& opt, std::string& message)
{
    std::vector<std::string> positional;
    reader r{opt, message};
    bool options_end = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (options_end || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        if (is_flag(name)) {
            if (eq != std::string::npos) {
                message = "Option " + name + " takes no value.\n";
                return parse_outcome::bad_value;
            }
            if (set_flag(opt, name)) return parse_outcome::help;
            continue;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            message = "Option " + name + " needs a value.\n";
            return parse_outcome::bad_value;
        }
        if (!r.option(name, value)) return parse_outcome::bad_value;
    }
    if (positional.size() != 2) return parse_outcome::usage_error;
    opt.imgfile = positional[0];
    opt.mapfile = positional[1];
    if (!extension_format(opt.mapfile, opt.format)) {
        message = "Map file " + opt.mapfile + " is refused (its name must end in .png or .ppm).\n";
        return parse_outcome::bad_value;
    }
    if (opt.format == map_format::ppm && opt.depth == 16) {
        message = "Map file " + opt.mapfile + " is 8-bit PPM: --depth 16 needs a .png map.\n";
        return parse_outcome::bad_value;
    }
    return parse_outcome::run;
}

std::string map_usage_text(const char* argv0)
{
    std::string t;
    t += "\nVelmora_Map " VELMORA_VERSION
         "   One frame of a planet to a map, with the geometry from its time\n\n";
    t += "Syntax: ";
    t += argv0;
    t += " [options] <IMGFILE> <MAPFILE>\n\n";
    t += "   IMGFILE: the frame (PPM, PGM, PNG, TIFF, JPEG or FITS)\n";
    t += "   MAPFILE: the map, .png (RGB and alpha, alpha 0 = no data) or .ppm (8-bit, no data\n";
    t += "            black); a sidecar MAPFILE.json holds the geometry\n\n";
    t += "Geometry:\n";
    t += "   --planet NAME      mercury, venus, mars, jupiter or saturn: CM, B0, P and the Sun\n";
    t += "                      from the time of the frame\n";
    t +=
        "   --time UTC         YYYY-MM-DDTHH:MM[:SS[.sss]]; default: FITS DATE-OBS (+ EXPTIME/2)\n";
    t += "                      or a file name starting YYYY-MM-DD-HHMM_T (T tenths of a minute)\n";
    t += "   --system I|II|III  Jupiter's longitude system (default II); Saturn's is III\n";
    t += "   --cm DEG, --b0 DEG central meridian and inclination, overriding the ephemeris\n";
    t += "   --sun LON,LAT      sub-solar point, overriding the ephemeris\n";
    t += "   --north DEG        celestial north on the frame, counterclockwise from up (default "
         "0)\n";
    t += "   --pa DEG           the planet's north pole on the frame, -180...180 (default north + "
         "P)\n";
    t += "   --flip             the frame is mirror-imaged left-right\n";
    t += "   --disk X,Y,RA[,RP] the disk's centre and radii instead of the fitted ones\n";
    t += "   --ithr I           brightness threshold of the disk fit, 0...255\n\n";
    t += "Map:\n";
    t += "   --projection equatorial|north|south  (default equatorial)\n";
    t += "   --min-lat DEG      latitude limit of a polar map (default 45)\n";
    t += "   --gpp DEG          degrees per map pixel (default: about one frame pixel at the\n";
    t += "                      disk centre, 360/GPP a whole number)\n";
    t += "   --delta DEG        angular range on the disk (default 80)\n";
    t += "   --beta B           limb darkening coefficient (default 0)\n";
    t += "   --pole-mark        mark the pole of a polar map\n";
    t += "   --depth 8|16       bits per sample of a PNG map (default: the frame's)\n\n";
    t += "Runs:\n";
    t += "   --json             one JSON line on the standard output\n";
    t += "   --skip-existing    do nothing when MAPFILE and its sidecar are there\n";
    t += "   --threads N        projection threads (default 0: one a core)\n";
    t += "   --help             this text\n\n";
    return t;
}
