// Navigation: between a pixel of a frame and the point of the planet it
// shows, both directions, with the cosines of the emission and incidence
// angles there. The body model lives here and nowhere else: an oblate
// spheroid seen orthographically from the direction of the Earth (or, for
// the classic programs' maps, a sphere stretched to the disk's two radii),
// and Saturn's rings in its equatorial plane.
//
// Body frame: x towards west longitude 0, y towards west longitude 270 (east
// longitude 90), z to the north pole; lengths in equatorial radii. The Earth
// lies at planetocentric latitude DE = -B0 and west longitude CM. View frame
// (the sky): x to the limb at the right of a frame whose north is up (the
// east limb as displayed), y to the north pole's side of the sky, z to the
// observer. Frame pixels: x right, y down, pixel centres at whole numbers;
// the pole on the frame at pa, counterclockwise from up.
#pragma once

#include <optional>
#include <string>

#include "observation.h"

// The disk of the planet on the frame: centre and radii in pixels (rp the
// apparent polar radius, as the outline shows it).
struct frame_disk {
    double x = 0, y = 0, ra = 0, rp = 0;
};

enum class body_shape {
    spheroid,          // the planet as it is: latitudes are planetographic
    stretched_sphere,  // the classic programs' model: latitudes are its own
};

// The body and its rings, in equatorial radii.
struct body_model {
    body_shape shape = body_shape::spheroid;
    double flattening = 0;  // 1 - c / a (spheroid)
    double ring_inner = 0;  // rings in the equatorial plane; 0: none
    double ring_outer = 0;
};

// Everything navigation needs, worked out once for a frame.
struct frame_navigation {
    body_model body;
    double xc = 0, yc = 0, ra = 1, rp = 1;
    double cos_pa = 1, sin_pa = 0;
    double y_scale = 1;          // pixels per equatorial radius along the view's y
    double q = 1;                // 1 - flattening (spheroid), 1 for the stretched sphere
    double polar_ratio = 1;      // the outline's rp / ra the body predicts
    double ex[3], ey[3], ez[3];  // the view frame's axes in the body frame
    bool sun_known = false;
    double sun[3] = {0, 0, 1};  // the direction of the Sun in the body frame
};

// The navigation of a frame whose disk lies at `disk` and whose observation
// is `o` (cm, b0, pa and the Sun). The spheroid's equatorial radius is
// disk.ra; its apparent polar radius is scaled to disk.rp, so that the body's
// outline is the disk's outline.
frame_navigation make_navigation(const frame_disk& disk, const observation& o,
                                 const body_model& body);

// The body of a planet: its flattening from the IAU radii and its rings.
// Without a planet (nullptr), a spheroid with the flattening the disk's radii
// and B0 imply, no rings.
body_model planet_body(const std::string& planet_key, const frame_disk& disk, double b0_deg);

// A point of the planet as a frame shows it.
struct surface_point {
    double lon = 0;                 // west longitude, degrees, 0...360
    double lat = 0;                 // planetographic latitude (stretched sphere: its own), degrees
    double lat_centric = 0;         // planetocentric latitude, degrees
    double mu = 0;                  // cosine of the emission angle: 1 at the disk centre
    double mu0 = 1;                 // cosine of the incidence angle (1 when the Sun is unknown)
    double disk_x = 0, disk_y = 0;  // on the unit disk: the outline at radius 1
    bool ring_in_front = false;     // a ring lies between the point and the observer
    bool ring_shadow = false;       // the rings shade the point from the Sun
    double p[3] = {0, 0, 0};        // the point in the body frame
};

// Inverse: the nearer point of the body that frame pixel (x, y) shows. False
// outside the disk (the ray misses the body).
bool frame_to_planet(const frame_navigation& n, double x, double y, surface_point& out);

// The lean inverse step, for inner loops that carry a point from one frame
// to another (view_body_point below is its forward step): the body point p
// (body frame) that frame pixel (x, y) shows and its unit normal, without
// the angles frame_to_planet works out. The same point as frame_to_planet's.
// False outside the disk.
bool frame_to_body(const frame_navigation& n, double x, double y, double p[3], double normal[3]);

// Forward: where the point at west longitude lon and latitude lat
// (planetographic; for the stretched sphere its own) lies on the frame, into
// (x, y), with the rest of `out`. False when the point is on the far side
// (mu <= 0); the position is set all the same.
bool planet_to_frame(const frame_navigation& n, double lon, double lat, double& x, double& y,
                     surface_point& out);

// The lean forward step of the projections' inner loops: the frame position
// (x, y), the unit-disk position and the cosines of the body point p (body
// frame, on the spheroid) whose unit normal is `normal`.
struct frame_view {
    double x = 0, y = 0;
    double disk_x = 0, disk_y = 0;
    double mu = 0, mu0 = 1;
};
inline void view_body_point(const frame_navigation& n, const double p[3], const double normal[3],
                            frame_view& out)
{
    const double X = p[0] * n.ex[0] + p[1] * n.ex[1] + p[2] * n.ex[2];
    const double Y = p[0] * n.ey[0] + p[1] * n.ey[1] + p[2] * n.ey[2];
    out.mu = normal[0] * n.ez[0] + normal[1] * n.ez[1] + normal[2] * n.ez[2];
    out.mu0 = n.sun_known ? normal[0] * n.sun[0] + normal[1] * n.sun[1] + normal[2] * n.sun[2] : 1;
    out.disk_x = X;
    const double v = Y * n.y_scale;
    out.disk_y = v / n.rp;
    const double u = X * n.ra;
    out.x = n.xc + u * n.cos_pa - v * n.sin_pa;
    out.y = n.yc - u * n.sin_pa - v * n.cos_pa;
}

// The body point and unit normal at west longitude lon and latitude lat
// (degrees; planetographic, for the stretched sphere its own).
void body_point(const frame_navigation& n, double lon, double lat, double p[3], double normal[3]);

// Whether the rings hide the body point p: a ring lies between it and the
// observer, or between it and the Sun.
bool rings_hide(const frame_navigation& n, const double p[3]);

// How close to a ring or to the edge of its shadow, in frame pixels, a
// sampled point may come: the bilinear sample reaches a pixel around it,
// and the edge's own pixel is partly ring.
constexpr double ring_margin_px = 1.5;

// Whether the rings hide or shade the body point p, or do so within
// ring_margin_px of (x, y), where the frame shows it.
bool rings_near(const frame_navigation& n, const double p[3], double x, double y);

// Whether frame point (x, y) shows a ring: in front of the globe or against
// the sky (a ring behind the globe is hidden). Rings seen nearly edge-on are
// a line across the globe `half_width` pixels to either side.
bool ring_shows_at(const frame_navigation& n, double x, double y, double half_width = 1);

// The phase angle (Sun-planet-Earth), degrees; 0 when the Sun is unknown.
double phase_angle(const frame_navigation& n);

// The direction on the frame from which the Sun lights the disk (x right, y
// down, unit length; 0, 0 when it stands behind the observer or is unknown).
void sun_direction_on_frame(const frame_navigation& n, double& dx, double& dy);
