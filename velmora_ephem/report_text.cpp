#include <cmath>
#include <cstdio>

#include "report.h"

namespace ephem
{

namespace
{

// Two decimals, without "-0.00", and with 359.996 shown as 0.00 when the value is a longitude.
std::string degrees(double value, bool longitude)
{
    double rounded = std::round(value * 100.0) / 100.0;
    if (longitude && rounded >= 360.0) rounded -= 360.0;
    if (rounded == 0.0) rounded = 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", rounded);
    return text;
}

void add_line(std::string& out, const std::string& label, const std::string& value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%-22s", label.c_str());
    out += text;
    out += value;
    out += '\n';
}

std::string number(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void add_meridians(std::string& out, const ephemeris& e)
{
    if (e.cm_iau_east) {
        add_line(out, "CM:",
                 degrees(e.cm, true) + " deg west (IAU east longitude " +
                     degrees(*e.cm_iau_east, true) + " deg)");
        return;
    }
    if (e.systems.empty()) {
        add_line(out, "CM:", degrees(e.cm, true) + " deg");
        return;
    }
    for (const ephem::system_meridian& s : e.systems)
        add_line(out, "CM System " + std::string(s.name) + ":", degrees(s.cm, true) + " deg");
}

// The sub-solar longitude in the same systems as the meridians.
void add_subsolar_longitudes(std::string& out, const ephemeris& e)
{
    if (e.systems.empty()) {
        add_line(out, "Sub-solar longitude:",
                 degrees(e.subsolar_lon, true) + (e.cm_iau_east ? " deg west" : " deg"));
        return;
    }
    for (const ephem::system_meridian& s : e.systems)
        add_line(out, "Sub-solar System " + std::string(s.name) + ":",
                 degrees(s.subsolar_lon, true) + " deg");
}

}  // namespace

std::string text_report(const planet_constants& planet, const time_scales& time, const ephemeris& e)
{
    std::string out;
    add_line(out, "Planet:", std::string(planet.name));
    add_line(out, "Time (UTC):", utc_text(time));
    add_line(out, "TT - UTC:", number("%.3f s", time.tt_minus_utc));
    add_meridians(out, e);
    add_line(out, "B0:",
             degrees(e.b0, false) + " deg (B0 = -DE: positive turns the north pole away from us)");
    add_line(out, "DE:", degrees(e.de, false) + " deg (planetocentric declination of the Earth)");
    add_line(out, "DS:", degrees(e.ds, false) + " deg (planetocentric declination of the Sun)");
    add_subsolar_longitudes(out, e);
    add_line(out, "P:",
             degrees(e.p, true) + " deg (position angle of the north pole, north through east)");
    add_line(out, "Phase angle:", degrees(e.phase_angle, false) + " deg");
    add_line(out, "Illuminated fraction:", number("%.4f", e.illuminated_fraction));
    add_line(out, "Diameter equatorial:", number("%.2f arcsec", e.diameter_equatorial));
    add_line(out, "Diameter polar:", number("%.2f arcsec", e.diameter_polar));
    add_line(out, "Distance:",
             number("%.7f AU from the Earth, ", e.distance_au) +
                 number("%.7f AU from the Sun", e.sun_distance_au));
    return out;
}

}  // namespace ephem
