#include "mosaic_report.h"

#include <cstdio>

#include "json_text.h"

namespace
{

double fraction(long long count, const map_grid& g)
{
    return static_cast<double>(count) / (static_cast<double>(g.width) * g.height);
}

std::string text_or_null(const std::string& s)
{
    return s.empty() ? "null" : json_string(s);
}

}  // namespace

std::string mosaic_text(const std::vector<map_input>& maps, const mosaic_settings& s,
                        const mosaic_result& r)
{
    std::string out;
    char line[256];
    for (size_t k = 0; k < maps.size(); k++) {
        std::snprintf(line, sizeof line, "map %zu: CM %.2f  B0 %.2f  coverage %.4f", k + 1,
                      maps[k].cm, maps[k].b0, fraction(r.covered[k], r.grid));
        out += line;
        if (s.balance) {
            std::snprintf(line, sizeof line, "  gains %.4f %.4f %.4f", r.gains[k][0], r.gains[k][1],
                          r.gains[k][2]);
            out += line;
        }
        out += "  " + maps[k].path + "\n";
    }
    std::snprintf(line, sizeof line, "mosaic coverage %.4f\n", fraction(r.covered_total, r.grid));
    out += line;
    return out;
}

std::string mosaic_json(const std::vector<map_input>& maps, const mosaic_settings& s,
                        const mosaic_result& r, const char* version)
{
    const map_input* planet = nullptr;
    const map_input* system = nullptr;
    for (const map_input& m : maps) {
        if (planet == nullptr && !m.planet.empty()) planet = &m;
        if (system == nullptr && !m.system.empty()) system = &m;
    }
    std::string j = "{\"output\":" + json_string(s.outfile);
    j += ",\"sources\":" + text_or_null(s.sources);
    j += ",\"planet\":" + (planet ? json_string(planet->planet) : std::string("null"));
    j += ",\"system\":" + (system ? json_string(system->system) : std::string("null"));
    j += ",\"projection\":" + json_string(layout_name(r.grid.layout));
    j += ",\"gpp\":" + json_number(r.grid.gpp);
    j += ",\"width\":" + std::to_string(r.grid.width);
    j += ",\"height\":" + std::to_string(r.grid.height);
    j += ",\"depth\":" + std::to_string(r.depth);
    j += ",\"mode\":" + json_string(s.mode == blend_mode::mean ? "mean" : "best");
    j += ",\"weights\":{\"power\":" + json_number(s.rules.power) +
         ",\"max_emission\":" + json_number(s.rules.max_emission) +
         ",\"feather\":" + std::to_string(s.rules.feather) + "}";
    j += ",\"balance\":" + std::string(s.balance ? "true" : "false");
    j += ",\"inputs\":[";
    for (size_t k = 0; k < maps.size(); k++) {
        const map_input& m = maps[k];
        if (k > 0) j += ",";
        j += "{\"file\":" + json_string(m.path) + ",\"cm\":" + json_number(m.cm) +
             ",\"b0\":" + json_number(m.b0) + ",\"sidecar\":" + (m.sidecar ? "true" : "false") +
             ",\"gains\":[" + json_number(r.gains[k][0]) + "," + json_number(r.gains[k][1]) + "," +
             json_number(r.gains[k][2]) +
             "],\"coverage\":" + json_number(fraction(r.covered[k], r.grid)) + "}";
    }
    j += "],\"coverage\":" + json_number(fraction(r.covered_total, r.grid));
    j += ",\"version\":" + json_string(version) + "}";
    return j;
}
