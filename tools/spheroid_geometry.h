// The true-spheroid test scenes: geometry. An oblate planet seen orthographically from the
// direction of the Earth, optionally with Saturn's rings, and the exact answer for every frame
// pixel (what it holds, the surface point, the viewing and lighting cosines) and for every
// surface point (where the frame shows it, whether it is visible, lit, hidden or shadowed by
// the rings).
//
// This geometry is written for the tests on its own, from the conventions of the suite, and
// shares nothing with the library's body model: the two check each other.
//
// Conventions (as everywhere in the suite):
// - Frame pixel (x, y): x right, y down, the centre of pixel (i, j) at x = i, y = j.
// - The position angle pa of the north pole: counterclockwise from up, as the frame is shown.
// - West longitudes in degrees, 0 <= lon < 360; on a north-up frame they grow to the left.
// - B0 = -DE, DE the planetocentric declination of the Earth (a positive B0 turns the north
//   pole away). The Sun's direction: its planetocentric declination DS and the west longitude
//   of the sub-solar point.
// - Three latitudes: planetographic (graphic, the angle of the surface normal to the equator),
//   planetocentric (centric, the angle of the radius), tan(centric) = (1 - f)^2 tan(graphic),
//   f = 1 - c / a.
//
// Body frame used inside (right-handed, units of the equatorial radius a): z the north pole,
// x towards (latitude 0, west longitude 0), y towards west longitude 270. A point of centric
// latitude b and west longitude l lies along (cos b cos l, -cos b sin l, sin b).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace spheroid
{

constexpr double pi = 3.14159265358979323846;
constexpr double deg = pi / 180.0;

// Saturn's rings from the inner edge of the C ring to the outer edge of the A ring, and the
// boundaries between them, in km from Saturn's centre: NASA NSSDCA, Saturnian Rings Fact Sheet
// (nssdc.gsfc.nasa.gov/planetary/factsheet/satringfact.html).
constexpr double ring_c_inner_km = 74658.0;
constexpr double ring_b_inner_km = 92000.0;   // C ring's outer edge
constexpr double ring_b_outer_km = 117580.0;  // Cassini division begins
constexpr double ring_a_inner_km = 122170.0;  // Cassini division ends
constexpr double ring_a_outer_km = 136775.0;

// Equatorial and polar radius, km (IAU 2015, as in the suite's ephemeris).
struct radii {
    double a_km = 71492.0;
    double c_km = 66854.0;
};

// The five planets by name ("mercury", "venus", "mars", "jupiter", "saturn"); nullopt otherwise.
std::optional<radii> planet_radii(std::string_view name);

// One view of the planet. The defaults: Jupiter, centred on a 640 x 480 frame, north up,
// B0 = 0, CM = 0, the Sun behind the Earth (zero phase), no rings.
struct view {
    int width = 640, height = 480;  // the frame
    double x = 319.5, y = 239.5;    // centre of the planet on the frame, as the sky shows it
    double ra = 200.0;              // equatorial radius, px
    radii body;                     // only the ratio c / a and the ring scale matter
    double b0_deg = 0.0;            // B0 = -DE; |B0| < 90
    double cm_deg = 0.0;            // west longitude of the sub-Earth point
    double pa_deg = 0.0;            // position angle of the north pole on the frame
    bool sun_at_earth = true;       // the Sun in the Earth's direction; else ds_deg, sun_lon_deg
    double ds_deg = 0.0;            // planetocentric declination of the Sun
    double sun_lon_deg = 0.0;       // west longitude of the sub-solar point
    bool rings = false;             // Saturn's rings, at the radii above over body.a_km
    // How the file stores the frame the sky shows: mirrored left-right (a diagonal), and/or
    // turned by 180 degrees (south up). x, y and pa above are the sky's; every pixel the
    // functions below take or return is the file's.
    bool mirror = false;
    bool turn = false;
};

// Why a view cannot be drawn (size, radii, angles not finite or out of range); empty when usable.
std::string view_problem(const view& v);

// What a frame point holds.
enum class holds : std::uint8_t {
    sky = 0,                   // nothing: neither globe nor ring
    globe = 1,                 // the globe, in the open (lit or night side)
    ring_over_globe = 2,       // a ring in front of the globe
    ring_over_sky = 3,         // a ring with sky behind it
    globe_in_ring_shadow = 4,  // the lit globe, in the open, inside the rings' shadow
};

// Bits of a pixel's `touches` mask (render_frame): bit (1 << holds) for each thing some
// sub-sample holds, and these two.
constexpr std::uint8_t touches_night = 1 << 5;                 // the globe's night side
constexpr std::uint8_t touches_ring_in_globe_shadow = 1 << 6;  // a ring in the globe's shadow
constexpr std::uint8_t touch_bit(holds h)
{
    return static_cast<std::uint8_t>(1u << unsigned(h));
}

// A point of the globe's surface.
struct surface_point {
    double lon_deg = 0.0;           // west longitude, 0 <= lon < 360
    double lat_graphic_deg = 0.0;   // planetographic
    double lat_centric_deg = 0.0;   // planetocentric
    double mu = 0.0;                // cosine of the emission angle (normal to the Earth)
    double mu0 = 0.0;               // cosine of the incidence angle (normal to the Sun)
    double p[3] = {0.0, 0.0, 0.0};  // position, body frame, units of a
};

// The exact content of one frame point (file pixels, fractions allowed).
struct point_truth {
    holds what = holds::sky;
    bool on_globe = false;        // the line of sight meets the globe (maybe behind a ring)
    surface_point s;              // the nearer crossing with the globe, when on_globe
    bool night = false;           // on_globe and mu0 <= 0
    bool in_ring_shadow = false;  // on_globe, lit, and the Sun's ray to it crosses the rings
    double shadow_opacity = 0.0;  // the fraction of sunlight that ring takes away
    bool on_ring = false;         // the line of sight crosses a ring in front of what is behind
    double ring_km = 0.0;         // that crossing's distance from the centre, km
    double ring_opacity = 0.0;    // the fraction of the light from behind it stops
    bool ring_in_globe_shadow = false;  // that ring point lies in the globe's shadow
};

// Where the frame shows a surface point, and how.
struct point_on_frame {
    double x = 0.0, y = 0.0;  // file pixels (also for points on the far side)
    double mu = 0.0, mu0 = 0.0;
    bool near_side = false;      // mu > 0
    bool lit = false;            // mu0 > 0 and not in a ring's shadow
    bool ring_covered = false;   // a ring lies on the line of sight in front of it
    bool ring_shadowed = false;  // lit side, the Sun's ray to it crosses the rings
    bool visible = false;        // near_side and not ring_covered
    bool in_frame = false;       // -0.5 <= x < width - 0.5 and the same for y
};

// The view's trigonometry, worked out once (make_geometry) for any number of queries.
struct geometry {
    view v;
    double q = 1.0, q2 = 1.0;           // c / a and its square
    double right[3], up[3], toward[3];  // the sky's axes in the body frame: x, y, to the Earth
    double sun[3];                      // unit vector to the Sun, body frame
    double cos_pa = 1.0, sin_pa = 0.0;
    double ring_in = 0.0, ring_out = 0.0;  // ring radii, units of a
    double quad_a = 1.0;                   // toward . D toward, D = diag(1, 1, 1 / q^2)
};

// Precondition: view_problem(v) is empty.
geometry make_geometry(const view& v);

// Flattening f = 1 - c / a of the view's body.
double flattening(const view& v);

// The latitudes of one point from one another, for a flattening f in [0, 1).
double centric_from_graphic(double lat_graphic_deg, double f);
double graphic_from_centric(double lat_centric_deg, double f);

// The apparent outline of the globe: the ellipse of semi-axes ra (along the equator) and
// rp = ra sqrt(q^2 cos^2 DE + sin^2 DE) (along the projected axis), q = c / a.
double apparent_polar_radius(const view& v);

// File pixel <-> the frame as the sky shows it (undoes or applies mirror and turn).
void sky_from_file(const geometry& g, double xf, double yf, double& xs, double& ys);
void file_from_sky(const geometry& g, double xs, double ys, double& xf, double& yf);

// What lies at a file pixel (x, y).
point_truth truth_at(const geometry& g, double x, double y);

// Where and how the frame shows the point of west longitude lon and planetographic latitude lat.
point_on_frame locate(const geometry& g, double lon_deg, double lat_graphic_deg);

// The same point by its planetocentric latitude.
point_on_frame locate_centric(const geometry& g, double lon_deg, double lat_centric_deg);

}  // namespace spheroid
