#include "find_disk.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "angles.h"
#include "fit_disk.h"
#include "planet_constants.h"
#include "project_frame.h"
#include "spheroid.h"

namespace
{

// How far the fitted axis of an oblate disk may lie from the one used.
constexpr double axis_tolerance_deg = 3;

// Angle between two axis directions, modulo 180 degrees: 0...90.
double axis_difference(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 180.0);
    return d > 90 ? 180 - d : d;
}

// The RMS distance that an axis turned by the tolerance puts between the
// outline and the limb: the radius changes by ra * flattening * sin(error)
// times sin(2 (angle - pa)) around the disk.
double axis_error_rms(const disk_fit& fit, double polar_ratio)
{
    return fit.ra * (1 - polar_ratio) * std::sin(axis_tolerance_deg * deg_to_rad) /
           std::numbers::sqrt2;
}

// The Sun as seen on the frame: the direction its light comes from, from the
// disk centre, x to the right, y down (any length), and the phase angle in
// degrees.
struct sun_on_frame {
    double dx = 0, dy = 0;
    double phase_deg = 0;
};

// Below this phase the terminator lies within a hundredth of a radius of the
// limb: the whole limb is fitted.
constexpr double smallest_dark_phase_deg = 2;

// Where the Sun lights the disk from, on the frame, and the phase.
sun_on_frame sun_of(const observation& g)
{
    sun_on_frame sun;
    if (!g.sun) return sun;
    double s[3];
    view_direction(g.cm, g.b0 * deg_to_rad, g.sun->lat, g.sun->lon, s);
    const double pa = g.pa * deg_to_rad;
    sun.dx = s[0] * std::cos(pa) - s[1] * std::sin(pa);
    sun.dy = -s[0] * std::sin(pa) - s[1] * std::cos(pa);
    sun.phase_deg = std::acos(std::fmax(-1.0, std::fmin(1.0, s[2]))) * (180 / std::numbers::pi);
    return sun;
}

}  // namespace

bool find_disk(const frame& f, const observation& g, const disk_request& r, located_disk& out,
               std::string& message)
{
    out = located_disk{};
    frame_disk& disk = out.disk;
    if (r.given) {
        disk = *r.given;
        const ephem::planet_constants* planet = ephem::find_planet(g.planet);
        const double polar_ratio = planet ? apparent_polar_ratio(*planet, g.b0) : 1;
        if (!r.rp_given) disk.rp = disk.ra * polar_ratio;
        out.fitted = false;
        return true;
    }
    const ephem::planet_constants* planet = ephem::find_planet(g.planet);
    const double polar_ratio = planet ? apparent_polar_ratio(*planet, g.b0) : 1;
    const bool oblate = planet && planet_flattening(*planet) > visible_flattening;
    fit_options fo;
    fo.pa_given = true;
    fo.pa_deg = g.pa;
    if (planet) {
        fo.flattening_given = true;
        fo.flattening = 1 - polar_ratio;
    }
    if (r.ithr) {
        fo.ithr_given = true;
        fo.ithr = *r.ithr;
    }
    const sun_on_frame sun = sun_of(g);

    // The disk with the axis given; at a phase on the lit side alone.
    disk_fit fit;
    fit_status status = fit_status::no_disk;
    if (sun.phase_deg >= smallest_dark_phase_deg) {
        fit_options lit = fo;
        lit.sun_dx = sun.dx;
        lit.sun_dy = sun.dy;
        status = fit_disk(f, lit, fit);
    }
    if (status != fit_status::ok) status = fit_disk(f, fo, fit);

    // An oblate disk shows its axis. When the outline fits the axis given
    // worse than half of what a 3-degree error would add, it is fitted free
    // as well, to catch a wrong orientation; the position angle used stays
    // the one given or computed.
    if (oblate && (status != fit_status::ok || fit.rms > 0.5 * axis_error_rms(fit, polar_ratio))) {
        fit_options free_axis = fo;
        free_axis.pa_given = false;
        disk_fit axis;
        if (fit_disk(f, free_axis, axis) == fit_status::ok && axis.pa_fitted) {
            if (axis_difference(axis.pa_deg, g.pa) > axis_tolerance_deg) {
                char line[512];
                std::snprintf(line, sizeof line,
                              "Warning: %s: the disk's axis is fitted at %.1f deg, the position "
                              "angle used is %.1f deg; check --north, --pa and --flip.",
                              r.image.c_str(), axis.pa_deg, g.pa);
                out.warnings.push_back(line);
            }
            // An outline that does not fit the axis given: centre and radii
            // from the free fit, already warned about.
            if (status != fit_status::ok) {
                fit = axis;
                status = fit_status::ok;
            }
        }
    }
    if (status != fit_status::ok) {
        message = "Frame " + r.image + ": " + fit_failure_text(status) +
                  "; give the disk with --disk X,Y,RA[,RP].\n";
        return false;
    }
    disk = {fit.x, fit.y, fit.ra, fit.rp};
    out.fitted = true;
    out.rms = fit.rms;
    return true;
}
