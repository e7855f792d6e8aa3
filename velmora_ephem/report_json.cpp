#include "json_text.h"
#include "report.h"

namespace ephem
{

std::string json_report(const planet_constants& planet, const time_scales& time, const ephemeris& e)
{
    const json_members members = {
        {"planet", json_string(planet.key)},
        {"time_utc", json_string(utc_text(time))},
        {"tt_minus_utc", json_number(time.tt_minus_utc)},
        {"cm", json_number(e.cm)},
        {"cm_iau_east", json_number(e.cm_iau_east)},
        {"cm_system_i", json_number(ephem::system_cm(e, "I"))},
        {"cm_system_ii", json_number(ephem::system_cm(e, "II"))},
        {"cm_system_iii", json_number(ephem::system_cm(e, "III"))},
        {"b0", json_number(e.b0)},
        {"de", json_number(e.de)},
        {"ds", json_number(e.ds)},
        {"subsolar_lon", json_number(e.subsolar_lon)},
        {"subsolar_lon_system_i", json_number(ephem::system_subsolar_lon(e, "I"))},
        {"subsolar_lon_system_ii", json_number(ephem::system_subsolar_lon(e, "II"))},
        {"subsolar_lon_system_iii", json_number(ephem::system_subsolar_lon(e, "III"))},
        {"p", json_number(e.p)},
        {"phase_angle", json_number(e.phase_angle)},
        {"illuminated_fraction", json_number(e.illuminated_fraction)},
        {"diameter_equatorial", json_number(e.diameter_equatorial)},
        {"diameter_polar", json_number(e.diameter_polar)},
        {"distance_au", json_number(e.distance_au)},
        {"sun_distance_au", json_number(e.sun_distance_au)},
    };
    return json_object(members) + "\n";
}

}  // namespace ephem
