#include <charconv>
#include <optional>
#include <string_view>

#include "report.h"

namespace ephem
{

namespace
{

// The shortest text that reads back as the same double.
std::string json_number(double value)
{
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string json_number(const std::optional<double>& value)
{
    return value ? json_number(*value) : std::string("null");
}

// Planet keys and the formatted time hold only [a-z0-9:.TZ-], nothing to escape.
std::string json_string(std::string_view text)
{
    std::string out(1, '"');
    out += text;
    out += '"';
    return out;
}

void add_member(std::string& out, const char* key, const std::string& json_value)
{
    out += out.size() > 1 ? ", \"" : "\"";
    out += key;
    out += "\": ";
    out += json_value;
}

}  // namespace

std::string json_report(const planet_constants& planet, const time_scales& time, const ephemeris& e)
{
    std::string out = "{";
    add_member(out, "planet", json_string(planet.key));
    add_member(out, "time_utc", json_string(utc_text(time.utc)));
    add_member(out, "tt_minus_utc", json_number(time.tt_minus_utc));
    add_member(out, "cm", json_number(e.cm));
    add_member(out, "cm_iau_east", json_number(e.cm_iau_east));
    add_member(out, "cm_system_i", json_number(ephem::system_cm(e, "I")));
    add_member(out, "cm_system_ii", json_number(ephem::system_cm(e, "II")));
    add_member(out, "cm_system_iii", json_number(ephem::system_cm(e, "III")));
    add_member(out, "b0", json_number(e.b0));
    add_member(out, "de", json_number(e.de));
    add_member(out, "ds", json_number(e.ds));
    add_member(out, "subsolar_lon", json_number(e.subsolar_lon));
    add_member(out, "subsolar_lon_system_i", json_number(ephem::system_subsolar_lon(e, "I")));
    add_member(out, "subsolar_lon_system_ii", json_number(ephem::system_subsolar_lon(e, "II")));
    add_member(out, "subsolar_lon_system_iii", json_number(ephem::system_subsolar_lon(e, "III")));
    add_member(out, "p", json_number(e.p));
    add_member(out, "phase_angle", json_number(e.phase_angle));
    add_member(out, "illuminated_fraction", json_number(e.illuminated_fraction));
    add_member(out, "diameter_equatorial", json_number(e.diameter_equatorial));
    add_member(out, "diameter_polar", json_number(e.diameter_polar));
    add_member(out, "distance_au", json_number(e.distance_au));
    add_member(out, "sun_distance_au", json_number(e.sun_distance_au));
    out += "}\n";
    return out;
}

}  // namespace ephem
