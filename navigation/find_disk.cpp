#include "find_disk.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "angles.h"
#include "coarse_disk.h"
#include "fit_disk.h"
#include "limb_ellipse.h"
#include "planet_constants.h"
#include "project_frame.h"
#include "sky_estimate.h"
#include "spheroid.h"
#include "view_direction.h"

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

// The farthest bright pixel from (x, y) along the frame direction (ux, uy),
// within a strip two pixels wide: gaps (between the globe and the rings, the
// Cassini division, the rings' shadow) are crossed; two bright samples in a
// row are needed, so that a noisy pixel does not count.
double extent(const frame& f, double x, double y, double ux, double uy, double level)
{
    const int w = f.width, h = f.height;
    double last = 0;
    bool before = false;
    for (double d = 0;; d += 0.5) {
        bool bright = false;
        bool inside = false;
        for (const double side : {-1.0, 0.0, 1.0}) {
            const int px = static_cast<int>(std::lround(x + d * ux - side * uy));
            const int py = static_cast<int>(std::lround(y + d * uy + side * ux));
            if (px < 0 || py < 0 || px >= w || py >= h) continue;
            inside = true;
            const uint16_t* s = f.rgb.data() + (static_cast<size_t>(py) * w + px) * 3;
            bright = bright || (s[0] + s[1] + s[2]) / 3.0 > level;
        }
        if (!inside) return last;
        if (bright && before) last = d;
        before = bright;
    }
}

// A ringed planet: the globe's start outline from the ring system's extent
// (along the axis when the rings stay within the globe's poles, else along
// the equator to the ansae), and the rays whose limb the rings cover or
// touch. False when the frame shows no bright region to start from.
bool ringed_start(const frame& f, const observation& g, const body_model& body, double polar_ratio,
                  fit_options& fo)
{
    const sky_model sky = estimate_sky(f);
    coarse_disk coarse;
    if (find_coarse_disk(f, sky, fo.ithr_given ? fo.ithr * 257 : -1, coarse) ==
        coarse_status::no_disk)
        return false;
    // The ring system and the globe together are symmetric about the centre:
    // the centroid of the bright pixels is a first centre.
    const double level = sky_at(sky, coarse.circle.x, coarse.circle.y) + 0.5 * coarse.threshold;
    double sx = 0, sy = 0, n = 0;
    for (int py = 0; py < f.height; py++)
        for (int px = 0; px < f.width; px++) {
            const uint16_t* v = f.rgb.data() + (static_cast<size_t>(py) * f.width + px) * 3;
            if ((v[0] + v[1] + v[2]) / 3.0 <= level) continue;
            sx += px;
            sy += py;
            n += 1;
        }
    if (!(n > 0)) return false;
    double x = sx / n, y = sy / n;
    const double pa = g.pa * deg_to_rad;
    const double north[2] = {-std::sin(pa), -std::cos(pa)}, east[2] = {std::cos(pa), -std::sin(pa)};
    // The farthest reaches along the axis and the equator, both ways; their
    // midpoints move the centre (shadows and the rings' far side make the
    // centroid lopsided), twice.
    double along_axis = 0, along_equator = 0;
    for (int pass = 0; pass < 2; pass++) {
        const double n1 = extent(f, x, y, north[0], north[1], level);
        const double n2 = extent(f, x, y, -north[0], -north[1], level);
        const double e1 = extent(f, x, y, east[0], east[1], level);
        const double e2 = extent(f, x, y, -east[0], -east[1], level);
        along_axis = 0.5 * (n1 + n2);
        along_equator = 0.5 * (e1 + e2);
        x += 0.5 * (n1 - n2) * north[0] + 0.5 * (e1 - e2) * east[0];
        y += 0.5 * (n1 - n2) * north[1] + 0.5 * (e1 - e2) * east[1];
    }
    const double ring_height = body.ring_outer * std::fabs(std::sin(g.b0 * deg_to_rad));
    const double ra = ring_height < 0.97 * polar_ratio ? along_axis / polar_ratio
                                                       : along_equator / body.ring_outer;
    if (!(ra > 4)) return false;
    fo.start_x = x;
    fo.start_y = y;
    fo.start_ra = ra;
    fo.start_rp = ra * polar_ratio;
    // A ray is left out when a ring shows within a blur's reach inside its
    // limb point, or anywhere in the first look's window beyond it (whose
    // outermost edge would be the ring's).
    const frame_navigation band = make_navigation({x, y, ra, ra * polar_ratio}, g, body);
    const double inside = 0.02 * ra + 4, outside = start_window(ra) + 4;
    const ellipse globe{x, y, ra, ra * polar_ratio, pa};
    fo.skip_ray = [band, inside, outside, globe](double a) {
        const double ux = std::cos(a), uy = -std::sin(a);
        const double r = outline_distance(globe, ux, uy);
        for (double d = r - inside; d <= r + outside; d += 1)
            if (ring_shows_at(band, globe.x + d * ux, globe.y + d * uy, 4)) return true;
        return false;
    };
    return true;
}

// Below this phase the terminator lies within a hundredth of a radius of the
// limb: the whole limb is fitted.
constexpr double smallest_dark_phase_deg = 2;

}  // namespace

sun_on_frame sun_on_frame_of(const observation& g)
{
    sun_on_frame sun;
    if (!g.sun) return sun;
    double s[3];
    view_direction(g.cm, g.b0 * deg_to_rad, g.sun->lat, g.sun->lon, s);
    const double pa = g.pa * deg_to_rad;
    sun.dx = s[0] * std::cos(pa) - s[1] * std::sin(pa);
    sun.dy = -s[0] * std::sin(pa) - s[1] * std::cos(pa);
    sun.dz = s[2];
    sun.phase_deg = std::acos(std::fmax(-1.0, std::fmin(1.0, s[2]))) * (180 / std::numbers::pi);
    return sun;
}

bool prepare_ringed_fit(const frame& f, const observation& g, fit_options& fo)
{
    const ephem::planet_constants* planet = ephem::find_planet(g.planet);
    const body_model body = planet_body(g.planet, {}, g.b0);
    if (!planet || !(body.ring_outer > 0)) return true;
    const double polar_ratio = apparent_polar_ratio(*planet, g.b0);
    fo.pa_given = true;
    fo.pa_deg = g.pa;
    fo.flattening_given = true;
    fo.flattening = 1 - polar_ratio;
    return ringed_start(f, g, body, polar_ratio, fo);
}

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
    const bool ringed = planet_body(g.planet, {}, g.b0).ring_outer > 0;
    if (!prepare_ringed_fit(f, g, fo)) {
        message = "Frame " + r.image + ": " + fit_failure_text(fit_status::no_disk) +
                  "; give the disk with --disk X,Y,RA[,RP].\n";
        return false;
    }
    const sun_on_frame sun = sun_on_frame_of(g);

    // The disk with the axis given; at a phase on the lit side alone.
    disk_fit fit;
    fit_status status = fit_status::no_disk;
    bool lit_side = false;
    if (sun.phase_deg >= smallest_dark_phase_deg) {
        fit_options lit = fo;
        lit.sun_dx = sun.dx;
        lit.sun_dy = sun.dy;
        lit.sun_dz = sun.dz;
        status = fit_disk(f, lit, fit);
        lit_side = status == fit_status::ok && !ringed;
    }
    if (status != fit_status::ok) status = fit_disk(f, fo, fit);

    // An oblate disk shows its axis. When the outline fits the axis given
    // worse than half of what a 3-degree error would add, it is fitted free
    // as well, to catch a wrong orientation; the position angle used stays
    // the one given or computed. A fit on the lit side alone proves nothing
    // by its residual: half an outline turned by a wrong axis is matched as
    // closely by a larger ellipse moved towards the dark side, so that one
    // is always checked (not a ringed one, whose free fit would take the
    // rings into the outline).
    if (oblate && (status != fit_status::ok || lit_side ||
                   fit.rms > 0.5 * axis_error_rms(fit, polar_ratio))) {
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
                out.fitted_axis_pa = axis.pa_deg;
            }
            // An outline that does not fit the axis given, or fits it only
            // where the axis was wrong: centre and radii from the free fit,
            // already warned about.
            if (status != fit_status::ok || (lit_side && out.fitted_axis_pa)) {
                fit = axis;
                status = fit_status::ok;
            }
        }
    }
    if (status != fit_status::ok && ringed && status != fit_status::no_disk) {
        message = "Frame " + r.image +
                  ": too little of the globe's limb is clear of the rings to fit; give the disk "
                  "with --disk X,Y,RA[,RP].\n";
        return false;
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
