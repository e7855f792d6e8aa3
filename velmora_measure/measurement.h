// What a point of a frame or map measures: its longitude in every system of
// the planet, its latitudes, the angles of the view and the light there, and
// the local time of day; worked out from the geometry of the frame.
#pragma once

#include <optional>
#include <string>

#include "navigation.h"
#include "observation.h"
#include "spheroid.h"

// Jupiter's three longitude systems, in this order; Saturn has the third.
constexpr int system_count = 3;
extern const char* const system_names[system_count];  // "I", "II", "III"

// The geometry of a frame, with what measuring on it adds.
struct measure_geometry {
    observation view;  // cm and the Sun's longitude in view.system
    frame_disk disk;   // as the sky shows the frame
    bool disk_fitted = false;
    std::optional<double> disk_rms;
    latitude_kind latitude = latitude_kind::graphic;  // classic: the stretched sphere
    frame_navigation nav;
    // A longitude in system k is the longitude in view.system plus
    // system_offset[k] (CM_k - CM, both from the ephemeris at the frame's
    // time); none where the planet has no such system or the time is unknown.
    std::optional<double> system_offset[system_count];
    // +1 where the Sun's west longitude grows with time, -1 where it falls
    // (Venus).
    double solar_sense = 1;
    // The frame as its file stores it: mirrored left-right (flip) and its size.
    bool flip = false;
    int width = 0, height = 0;
};

// The measures of one point; NaN for what the point has not (off the disk,
// a system the planet lacks, an angle of the Sun when the Sun is unknown).
struct point_measure {
    bool on_disk = false;
    bool night = false;  // the Sun below the local horizon
    bool ring_in_front = false, ring_shadow = false;
    double lon = 0;  // view.system
    double lon_system[system_count];
    double lat_graphic = 0, lat_centric = 0, lat_classic = 0;
    double emission = 0, incidence = 0, phase = 0;  // degrees
    double local_time_h = 0;                        // hours from local noon, -12...12
};

// The point measure of a surface point the navigation found.
point_measure describe_point(const measure_geometry& g, const surface_point& s);

// The point at frame pixel (x, y) as the frame's file stores it (mirrored
// back under flip). Off the disk: on_disk false, the phase alone set.
point_measure measure_frame_pixel(const measure_geometry& g, double x, double y);

// The pieces of a point measure, one formula each, that the backplanes take
// too: a west longitude in [0, 360) (zero without its sign), an angle in
// degrees from its cosine, the incidence angle (NaN when the Sun is unknown).
double west_longitude(double lon);
double angle_of(double cosine);
double incidence_of(const measure_geometry& g, const surface_point& s);

// The phase angle (degrees), NaN when the Sun is unknown.
double phase_of(const measure_geometry& g);

// The x of a pixel as the sky shows the frame, from the x its file stores (and
// back: the mirror is its own inverse).
double sky_x(const measure_geometry& g, double x);
