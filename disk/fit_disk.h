// Finding the planet's disk in a frame: centre, radii and orientation from a least-squares fit of
// the limb located to a fraction of a pixel.
#pragma once

#include <functional>

#include "frame.h"

struct fit_options {
    bool pa_given = false;  // fix the axes at pa_deg (north pole, counterclockwise from up)
    double pa_deg = 0;
    bool flattening_given = false;  // fix rp = ra * (1 - flattening)
    double flattening = 0;
    bool ithr_given = false;  // planet/sky separation by hand instead of from the frame
    double ithr = 0;          // 0...255 scale, on the mean of the three channels
    // The direction of the Sun from the planet in the frame's axes: x to the right, y down, z
    // towards the viewer (any length; (0, 0, 0) and (0, 0, z): not given or full). (x, y) points
    // at the bright limb, the angle from z is the phase. The limb points more than 0.15 radii
    // beyond the centre on the dark side are not used (there the terminator's edge lies a
    // pixel or two inside the limb and would pull the outline off centre), but for the limb of
    // a night side brighter than the sky; the edge's law follows the Sun's light.
    double sun_dx = 0, sun_dy = 0, sun_dz = 0;
    // A ringed planet: its bright region is the ring system, so the fit starts from this
    // outline of the globe instead of the rough circle of that region (start_ra 0: none), and
    // leaves out the rays for which skip_ray (the ray's angle, radians counterclockwise from
    // the right) says the rings cover or touch the limb.
    double start_x = 0, start_y = 0, start_ra = 0, start_rp = 0;
    std::function<bool(double angle)> skip_ray;
    // The work is shared among this many threads (0: one a core); the fit is the same for any
    // count.
    int threads = 0;
};

// How far inside and outside a given start outline the first look at the limb
// reaches, px, for a start of radius r.
inline double start_window(double r)
{
    return 0.03 * r + 8;
}

struct disk_fit {
    double x = 0, y = 0;  // centre: x to the right, y down, integer positions at pixel centres
    double ra = 0;        // equatorial radius, px
    double rp = 0;        // polar radius, px
    double pa_deg = 0;    // north pole direction, counterclockwise from up, (-90, 90]
    bool pa_fitted = false;
    double sky = 0;  // background level at the disk centre, 0...255 scale
    double rms = 0;  // RMS distance of the edge points used from the fitted outline, px
    int edge_points = 0;
};

// phase_unknown: without the Sun given, the outline shows a phase (a terminator within a blur
// or two of the limb included) whose lit side alone the fit could not take.
enum class fit_status { ok, no_disk, too_little_limb, not_a_disk, phase_unknown };

fit_status fit_disk(const frame& f, const fit_options& o, disk_fit& out);

// One line (no newline) saying why a fit failed; "ok" for fit_status::ok.
const char* fit_failure_text(fit_status s);
