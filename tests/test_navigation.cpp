// Navigation between frame pixels and points of the planet: round trips over
// tables of geometries, the closed forms of the spheroid (disk centre,
// outline, pole), the Sun, and Saturn's rings and their shadow.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "angles.h"
#include "map_emission.h"
#include "navigation.h"
#include "orthographic.h"
#include "project_frame.h"
#include "spheroid.h"
#include "view_direction.h"

namespace
{

constexpr double deg = std::numbers::pi / 180;

struct geometry_case {
    double flattening, cm, b0, pa;
};

const geometry_case geometries[] = {
    {0, 0, 0, 0},
    {0.06487, 120, -8, 12},
    {0.06487, 300, 27, -100},
    {0.09796, 40, -26.7, 175},
    {0.0059, 211, 24.9, 35},
    {0.2, 359.9, -60, -30},
};

frame_navigation navigation_of(const geometry_case& g, body_shape shape = body_shape::spheroid)
{
    observation o;
    o.cm = g.cm;
    o.b0 = g.b0;
    o.pa = g.pa;
    body_model body;
    body.shape = shape;
    body.flattening = g.flattening;
    const double ratio =
        shape == body_shape::spheroid ? apparent_polar_ratio(g.flattening, g.b0) : 1 - g.flattening;
    return make_navigation({400.25, 299.5, 210, 210 * ratio}, o, body);
}

double angle_gap(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

TEST(Navigation, PointsComeBackFromTheFrame)
{
    for (const geometry_case& g : geometries) {
        for (const body_shape shape : {body_shape::spheroid, body_shape::stretched_sphere}) {
            const frame_navigation n = navigation_of(g, shape);
            int seen = 0;
            for (double lat = -85; lat <= 85; lat += 17)
                for (double lon = 0; lon < 360; lon += 23) {
                    double x, y;
                    surface_point there, back;
                    if (!planet_to_frame(n, lon, lat, x, y, there) || there.mu < 0.02) continue;
                    ASSERT_TRUE(frame_to_planet(n, x, y, back)) << lat << " " << lon;
                    EXPECT_LT(angle_gap(back.lon, lon), 1e-7) << lat << " " << lon;
                    EXPECT_NEAR(back.lat, lat, 1e-7) << lat << " " << lon;
                    EXPECT_NEAR(back.mu, there.mu, 1e-9);
                    // The lean steps between the frame and the body point,
                    // both ways: the same point, back at the same pixel.
                    double p[3], normal[3];
                    ASSERT_TRUE(frame_to_body(n, x, y, p, normal));
                    for (int k = 0; k < 3; k++) EXPECT_EQ(p[k], back.p[k]);
                    frame_view v;
                    view_body_point(n, p, normal, v);
                    EXPECT_NEAR(v.x, x, 1e-9);
                    EXPECT_NEAR(v.y, y, 1e-9);
                    EXPECT_NEAR(v.mu, there.mu, 1e-9);
                    seen++;
                }
            EXPECT_GT(seen, 20) << g.cm << " " << g.b0;
        }
    }
}

// The disk centre shows the sub-Earth point: planetocentric latitude DE =
// -B0, longitude CM; the outline is the disk's ellipse.
TEST(Navigation, DiskCentreAndOutlineOfTheSpheroid)
{
    for (const geometry_case& g : geometries) {
        const frame_navigation n = navigation_of(g);
        surface_point s;
        ASSERT_TRUE(frame_to_planet(n, n.xc, n.yc, s));
        EXPECT_NEAR(s.lat_centric, -g.b0, 1e-9);
        EXPECT_NEAR(s.lat, graphic_from_centric(-g.b0 * deg, g.flattening) / deg, 1e-9);
        if (std::fabs(g.b0) < 89) {
            EXPECT_LT(angle_gap(s.lon, g.cm), 1e-9);
        }
        EXPECT_NEAR(s.disk_x, 0, 1e-12);
        // Along the equator's direction and the axis' direction on the frame,
        // the body ends at ra and rp.
        const double pa = g.pa * deg;
        const double axis[2] = {-std::sin(pa), -std::cos(pa)};  // to the north on the frame
        const double equator[2] = {std::cos(pa), -std::sin(pa)};
        for (const double eps : {-1e-6, 1e-6}) {
            EXPECT_EQ(frame_to_planet(n, n.xc + (n.ra + eps) * equator[0],
                                      n.yc + (n.ra + eps) * equator[1], s),
                      eps < 0);
            EXPECT_EQ(
                frame_to_planet(n, n.xc + (n.rp + eps) * axis[0], n.yc + (n.rp + eps) * axis[1], s),
                eps < 0);
        }
        // The north pole on the frame, from the centre towards pa.
        double x, y;
        planet_to_frame(n, 0, 90, x, y, s);
        const double along = (x - n.xc) * axis[0] + (y - n.yc) * axis[1];
        const double across = (x - n.xc) * equator[0] + (y - n.yc) * equator[1];
        EXPECT_NEAR(across, 0, 1e-9);
        EXPECT_NEAR(along, n.ra * (1 - g.flattening) * std::cos(g.b0 * deg), 1e-9);
        EXPECT_EQ(s.mu > 1e-12, g.b0 < 0);  // a positive B0 turns the pole away
    }
}

// The stretched sphere is the classic projection's: the same unit-disk
// position and emission cosine for every latitude and longitude.
TEST(Navigation, StretchedSphereIsTheClassicProjection)
{
    const geometry_case g = {0.06487, 120, -8, 12};
    const frame_navigation n = navigation_of(g, body_shape::stretched_sphere);
    for (double lat = -80; lat <= 80; lat += 20)
        for (double lon = 30; lon <= 210; lon += 30) {
            double v[3], x, y;
            view_direction(g.cm, g.b0 * deg_to_rad, lat, lon, v);
            surface_point s;
            planet_to_frame(n, lon, lat, x, y, s);
            EXPECT_NEAR(s.disk_x, v[0], 1e-8);
            EXPECT_NEAR(s.disk_y, v[1], 1e-8);
            EXPECT_NEAR(s.mu, v[2], 1e-8);
            double cx, cy;
            place_on_disk({n.xc, n.yc, n.ra, n.rp, n.cos_pa, n.sin_pa}, v[0], v[1], cx, cy);
            EXPECT_NEAR(x, cx, 1e-6);
            EXPECT_NEAR(y, cy, 1e-6);
        }
}

TEST(Navigation, SunIncidenceAndPhase)
{
    observation o;
    o.cm = 100;
    o.b0 = -3;
    o.pa = 20;
    o.sun = sun_point{5, 60};  // 40 degrees west of the central meridian
    const frame_navigation n = make_navigation({300, 200, 150, 150}, o, {});
    double x, y;
    surface_point s;
    ASSERT_TRUE(planet_to_frame(n, 60, 5, x, y, s));
    EXPECT_NEAR(s.mu0, 1, 1e-12);
    ASSERT_TRUE(planet_to_frame(n, 150, 0, x, y, s));
    EXPECT_LT(s.mu0, 0);  // 90 beyond the sub-solar point: night
    const double expected = std::acos(std::cos(5 * deg) * std::cos(3 * deg) * std::cos(40 * deg) +
                                      std::sin(5 * deg) * std::sin(3 * deg)) /
                            deg;
    EXPECT_NEAR(phase_angle(n), expected, 1e-9);
    // West longitudes grow towards the left limb of a north-up frame: the
    // sub-solar point, 40 degrees of west longitude short of the central
    // meridian, lies to the right, turned by pa.
    double dx, dy;
    sun_direction_on_frame(n, dx, dy);
    const double pa = 20 * deg;
    EXPECT_GT(dx * std::cos(pa) - dy * std::sin(pa), 0.9);
}

// Saturn's rings: a ring point in front of the globe hides it; the rings'
// shadow falls on the hemisphere away from the Sun's side of the ring plane,
// between the latitudes whose rays to the Sun cross the ring plane at the
// inner edge of the C ring (about -8 here) and the outer edge of the A ring
// (about -39).
TEST(Navigation, RingsInFrontAndTheirShadow)
{
    body_model saturn = planet_body("saturn", {}, 0);
    EXPECT_NEAR(saturn.flattening, 0.09796, 1e-5);
    EXPECT_NEAR(saturn.ring_inner, 74658.0 / 60268, 1e-12);
    EXPECT_NEAR(saturn.ring_outer, 136775.0 / 60268, 1e-12);
    observation o;
    o.cm = 40;
    o.b0 = -20;
    o.pa = 0;
    o.sun = sun_point{20, 40};
    const frame_navigation n = make_navigation(
        {500, 400, 100, 100 * apparent_polar_ratio(saturn.flattening, -20)}, o, saturn);
    // The nearest point of a ring of radius 1.8 lies towards the Earth's
    // longitude; where it falls on the globe, the ring is in front.
    const double r = 1.8;
    const double ring[3] = {r * std::cos(-40 * deg), r * std::sin(-40 * deg), 0};
    const double u = (ring[0] * n.ex[0] + ring[1] * n.ex[1]) * n.ra;
    const double v = (ring[0] * n.ey[0] + ring[1] * n.ey[1]) * n.y_scale;
    surface_point s;
    ASSERT_TRUE(frame_to_planet(n, n.xc + u, n.yc - v, s));
    EXPECT_TRUE(s.ring_in_front);
    ASSERT_TRUE(frame_to_planet(n, n.xc, n.yc - 0.9 * n.rp, s));  // the northern cap
    EXPECT_FALSE(s.ring_in_front);
    struct shadow_case {
        double lat;
        bool shaded;
    };
    for (const shadow_case c :
         {shadow_case{-30, true}, {-35, true}, {-5, false}, {30, false}, {-50, false}}) {
        double x, y;
        planet_to_frame(n, 40, c.lat, x, y, s);
        EXPECT_EQ(s.ring_shadow, c.shaded) << c.lat;
    }
}

}  // namespace

namespace
{

// The mosaic's weights come from a map's emission cosines: on the spheroid
// they are the navigation's mu at each pixel's longitude and latitude, for
// rows in planetographic and in planetocentric latitude.
TEST(Navigation, MapEmissionCosinesOnTheSpheroid)
{
    const double f = 0.09796, cm = 250, b0 = 18;
    observation o;
    o.cm = cm;
    o.b0 = b0;
    body_model body;
    body.flattening = f;
    const frame_navigation n =
        make_navigation({0, 0, 100, 100 * apparent_polar_ratio(f, b0)}, o, body);
    for (const latitude_kind kind : {latitude_kind::graphic, latitude_kind::centric})
        for (const map_layout layout : {map_layout::equatorial, map_layout::south}) {
            const map_grid g = make_map_grid(layout, 2, 0);
            std::vector<double> mu;
            map_emission_cosines(g, cm, b0, mu, kind, f);
            double worst = 0;
            for (int i = 0; i < g.height; i++)
                for (int j = 0; j < g.width; j++) {
                    double lon, lat, x, y;
                    if (!map_to_lonlat(g, j, i, lon, lat)) continue;
                    if (kind == latitude_kind::centric)
                        lat = graphic_from_centric(lat * deg, f) / deg;
                    surface_point s;
                    planet_to_frame(n, lon, lat, x, y, s);
                    worst = std::fmax(worst, std::fabs(s.mu - mu[i * g.width + j]));
                }
            EXPECT_LT(worst, 1e-12) << latitude_name(kind) << " " << layout_name(layout);
        }
}

}  // namespace
