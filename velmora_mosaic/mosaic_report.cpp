#include "mosaic_report.h"

#include <cstdio>

#include "json_text.h"
#include "map_metadata.h"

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
    if (r.photometry) {
        const photometry_record& p = *r.photometry;
        std::snprintf(line, sizeof line,
                      "Minnaert k %.3f %.3f %.3f (+- %.3f %.3f %.3f), fitted on %lld places of the "
                      "night\n",
                      p.k[0], p.k[1], p.k[2], p.k_error[0], p.k_error[1], p.k_error[2],
                      r.photometry_places);
        out += line;
    }
    std::snprintf(line, sizeof line, "mosaic coverage %.4f\n", fraction(r.covered_total, r.grid));
    out += line;
    return out;
}

json_members mosaic_members(const std::vector<map_input>& maps, const mosaic_settings& s,
                            const mosaic_result& r, const char* version, mosaic_record form)
{
    map_metadata meta;
    for (const map_input& m : maps) {
        if (meta.planet.empty()) meta.planet = m.planet;
        if (meta.system.empty()) meta.system = m.system;
    }
    meta.layout = r.grid.layout;
    if (!maps.empty()) {
        meta.latitude = maps[0].latitude;
        if (maps[0].latitude != latitude_kind::classic) meta.flattening = maps[0].flattening;
    }
    meta.gpp = r.grid.gpp;
    if (r.grid.layout != map_layout::equatorial)
        meta.min_lat = 90 - polar_centre(r.grid) * r.grid.gpp;
    meta.width = r.grid.width;
    meta.height = r.grid.height;
    meta.depth = r.depth;
    meta.photometry = r.photometry;
    meta.version = std::string("velmora_mosaic ") + version;

    json_members j;
    if (form == mosaic_record::sidecar)
        j = {{"output", json_string(s.outfile)}, {"sources", text_or_null(s.sources)}};
    for (auto& member : metadata_members(meta)) j.push_back(std::move(member));
    j.emplace_back("mode", json_string(s.mode == blend_mode::mean ? "mean" : "best"));
    j.emplace_back("weights", json_object({{"power", json_number(s.rules.power)},
                                           {"max_emission", json_number(s.rules.max_emission)},
                                           {"feather", std::to_string(s.rules.feather)}}));
    j.emplace_back("balance", json_bool(s.balance));
    std::vector<int> order(maps.size());
    for (size_t k = 0; k < maps.size(); k++) order[k] = static_cast<int>(k);
    if (form == mosaic_record::in_mosaic) order = combination_order(maps);
    std::vector<std::string> inputs;
    for (const int k : order) {
        const map_input& m = maps[k];
        const std::vector<std::string> gains = {
            json_number(r.gains[k][0]), json_number(r.gains[k][1]), json_number(r.gains[k][2])};
        inputs.push_back(json_object({{"file", json_string(m.path)},
                                      {"cm", json_number(m.cm)},
                                      {"b0", json_number(m.b0)},
                                      {"sidecar", json_bool(m.sidecar)},
                                      {"record", json_string(m.embedded  ? "map"
                                                             : m.sidecar ? "sidecar"
                                                                         : "command line")},
                                      {"gains", json_array(gains)},
                                      {"coverage", json_number(fraction(r.covered[k], r.grid))}}));
    }
    j.emplace_back("inputs", json_array(inputs));
    j.emplace_back("coverage", json_number(fraction(r.covered_total, r.grid)));
    return j;
}

json_members mosaic_line(const json_members& sidecar, double seconds)
{
    json_members j = sidecar;
    j.emplace_back("status", json_string("ok"));
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    j.emplace_back("seconds", text);
    return j;
}
