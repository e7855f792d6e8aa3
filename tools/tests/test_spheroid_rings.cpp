// Saturn's rings: the ellipse they make on the frame, which side of the globe they hide and
// shadow, and the globe's shadow on them, against closed forms for a known Earth and Sun.
#include <gtest/gtest.h>

#include <cmath>

#include "render_spheroid.h"

namespace
{

using spheroid::deg;

spheroid::view saturn_view(double b0, double pa)
{
    spheroid::view v;
    v.width = 900;
    v.height = 700;
    v.x = 450.3;
    v.y = 349.6;
    v.ra = 160.0;
    v.body = *spheroid::planet_radii("saturn");
    v.b0_deg = b0;
    v.cm_deg = 0;
    v.pa_deg = pa;
    v.rings = true;
    return v;
}

// Distance from the centre, along the sky direction at angle t from the projected equator,
// of the ring system's outer edge: bisection on "a ring on the line of sight" from `inside`,
// a distance in the rings, outwards.
double ring_reach(const spheroid::geometry& g, double t, double inside)
{
    const spheroid::view& v = g.v;
    const double c = std::cos(v.pa_deg * deg), s = std::sin(v.pa_deg * deg);
    double lo = inside, hi = 3.0 * v.ra;
    for (int it = 0; it < 60; ++it) {
        const double m = 0.5 * (lo + hi);
        const double u = m * std::cos(t), w = m * std::sin(t);
        const spheroid::point_truth p =
            spheroid::truth_at(g, v.x + u * c - w * s, v.y - u * s - w * c);
        (p.on_ring ? lo : hi) = m;
    }
    return lo;
}

TEST(SpheroidRings, OuterEdgeIsAnEllipseOfAxisRatioSinB0)
{
    for (double b0 : {-26.7, -12.0, -4.0, 6.0, 18.0, 27.0})
        for (double pa : {0.0, 13.0, -40.0}) {
            SCOPED_TRACE(testing::Message() << "B0 " << b0 << " pa " << pa);
            const spheroid::geometry g = spheroid::make_geometry(saturn_view(b0, pa));
            const double major = g.v.ra * spheroid::ring_a_outer_km / g.v.body.a_km;
            const double sin_b0 = std::fabs(std::sin(b0 * deg));
            // Both ends of the major axis, out from the middle of the rings.
            EXPECT_NEAR(ring_reach(g, 0.0, 0.8 * major), major, 1e-6);
            EXPECT_NEAR(ring_reach(g, spheroid::pi, 0.8 * major), major, 1e-6);
            // The minor axis on the rings' near side (below the centre when the Earth is north
            // of them, B0 < 0), where no globe stands in front.
            const double near = b0 < 0 ? -90.0 * deg : 90.0 * deg;
            EXPECT_NEAR(ring_reach(g, near, 0.8 * major * sin_b0) / major, sin_b0, 1e-8);
        }
}

// The point of planetographic latitude b on the sub-solar meridian, in that meridian's plane:
// (rho, z). Its ray to the Sun crosses the ring plane at radius rho - z cot DS.
double shadow_crossing(double lat, double q, double ds)
{
    const double b = lat * deg;
    const double n = std::sqrt(std::cos(b) * std::cos(b) + q * q * std::sin(b) * std::sin(b));
    const double rho = std::cos(b) / n, z = q * q * std::sin(b) / n;
    return rho - z / std::tan(ds * deg);
}

TEST(SpheroidRings, RingShadowFallsOnTheWinterHemisphereWhereTheSunsRaysCrossTheRings)
{
    for (double ds : {-25.0, -8.0, 10.0, 26.0}) {
        SCOPED_TRACE(testing::Message() << "DS " << ds);
        spheroid::view v = saturn_view(-15.0, 0.0);
        v.sun_at_earth = false;
        v.ds_deg = ds;
        v.sun_lon_deg = 30.0;
        const spheroid::geometry g = spheroid::make_geometry(v);
        const double q = v.body.c_km / v.body.a_km;
        const double r_in = spheroid::ring_c_inner_km / v.body.a_km;
        const double r_out = spheroid::ring_a_outer_km / v.body.a_km;
        int shadowed = 0;
        for (double lat = -89.5; lat <= 89.5; lat += 0.5) {
            const spheroid::point_on_frame p = spheroid::locate(g, 30.0, lat);
            if (!(p.mu0 > 0.0)) continue;
            const double r = shadow_crossing(lat, q, ds);
            // A point on the summer side never has the rings between it and the Sun.
            const bool expected = (lat * ds < 0.0) && r >= r_in && r <= r_out;
            EXPECT_EQ(p.ring_shadowed, expected) << lat << " crosses at " << r;
            shadowed += p.ring_shadowed;
        }
        EXPECT_GT(shadowed, 3);
        // The frame agrees: every globe pixel in the rings' shadow lies on the winter side.
        int pixels = 0;
        for (int y = 0; y < v.height; y += 2)
            for (int x = 0; x < v.width; x += 2) {
                const spheroid::point_truth t = spheroid::truth_at(g, x, y);
                if (!t.in_ring_shadow) continue;
                ++pixels;
                EXPECT_LT(t.s.lat_graphic_deg * ds, 0.0);
                EXPECT_GT(t.shadow_opacity, 0.0);
            }
        EXPECT_GT(pixels, 100);
    }
}

TEST(SpheroidRings, GlobesShadowOnTheRingsIsTheCylinderBehindIt)
{
    // A round globe (a = c), so that the shadow is the cylinder of radius 1 along the Sun's
    // direction: a ring point R is dark when R . S < 0 and |R x S| < 1.
    spheroid::view v = saturn_view(-20.0, 0.0);
    v.body.c_km = v.body.a_km;
    v.sun_at_earth = false;
    v.ds_deg = 12.0;
    v.sun_lon_deg = 35.0;
    const spheroid::geometry g = spheroid::make_geometry(v);
    const double de = 20.0 * deg;
    const double sun[3] = {std::cos(12 * deg) * std::cos(35 * deg),
                           -std::cos(12 * deg) * std::sin(35 * deg), std::sin(12 * deg)};
    int dark = 0, lit = 0;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            const spheroid::point_truth t = spheroid::truth_at(g, x, y);
            if (!t.on_ring) continue;
            // The ring point from the pixel, by the closed form of the view from DE above
            // meridian 0: right = (0, 1, 0), up = (-sin DE, 0, cos DE), to the Earth
            // (cos DE, 0, sin DE); the ray meets z = 0.
            const double u = (x - v.x) / v.ra, w = (v.y - y) / v.ra;
            const double o[3] = {-w * std::sin(de), u, w * std::cos(de)};
            const double tr = -o[2] / std::sin(de);
            const double r[3] = {o[0] + tr * std::cos(de), o[1], 0.0};
            EXPECT_NEAR(std::hypot(r[0], r[1]) * v.body.a_km, t.ring_km, 1e-6);
            const double along = r[0] * sun[0] + r[1] * sun[1];
            const double cx = r[1] * sun[2], cy = -r[0] * sun[2],
                         cz = r[0] * sun[1] - r[1] * sun[0];
            const bool expected = along < 0 && cx * cx + cy * cy + cz * cz < 1.0;
            EXPECT_EQ(t.ring_in_globe_shadow, expected) << x << "," << y;
            (t.ring_in_globe_shadow ? dark : lit)++;
        }
    EXPECT_GT(dark, 500);
    EXPECT_GT(lit, 10000);
}

TEST(SpheroidRings, ProfileIsFaintCBrightBDarkCassiniDivision)
{
    // The optical depths that make the rings look as they do: the C ring translucent, the B
    // ring nearly opaque, the Cassini division thin, the A ring in between; nothing outside.
    EXPECT_LT(spheroid::ring_optical_depth(80000), 0.2);
    EXPECT_GT(spheroid::ring_optical_depth(105000), 1.5);
    EXPECT_LT(spheroid::ring_optical_depth(120000), 0.2);
    const double a = spheroid::ring_optical_depth(126000);
    EXPECT_GT(a, 0.3);
    EXPECT_LT(a, 1.0);
    EXPECT_EQ(spheroid::ring_optical_depth(spheroid::ring_c_inner_km - 1), 0.0);
    EXPECT_EQ(spheroid::ring_optical_depth(spheroid::ring_a_outer_km + 1), 0.0);
    // Seen on the lit face the B ring outshines the C ring and the Cassini division; from the
    // unlit face the opaque B ring is the darkest part.
    double b[3], c[3], cd[3];
    spheroid::ring_light(105000, 0.4, 0.4, b);
    spheroid::ring_light(80000, 0.4, 0.4, c);
    spheroid::ring_light(120000, 0.4, 0.4, cd);
    EXPECT_GT(b[1], 3 * c[1]);
    EXPECT_GT(b[1], 3 * cd[1]);
    spheroid::ring_light(105000, 0.4, -0.4, b);
    spheroid::ring_light(80000, 0.4, -0.4, c);
    EXPECT_LT(b[1], c[1]);
    // Opacity grows as the rings close: the slant path is longer.
    EXPECT_GT(spheroid::ring_opacity(126000, 0.05), spheroid::ring_opacity(126000, 0.45));
}

TEST(SpheroidRings, RenderedPixelsSayWhatTheyHold)
{
    spheroid::scene s;
    s.geo = saturn_view(-22.0, 8.0);
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = -18.0;  // the Sun south, the Earth north: the ring shadow on the north
    s.geo.sun_lon_deg = 20.0;
    s.tex.kind = spheroid::texture_kind::saturn;
    s.supersample = 2;
    s.sky = 0.05;
    const spheroid::frame f = spheroid::render_frame(s);
    int counts[5] = {0, 0, 0, 0, 0};
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const std::uint8_t t = f.touched(x, y);
            ASSERT_NE(t, 0);
            for (int h = 0; h < 5; ++h) counts[h] += (t >> h) & 1;
            if (t == spheroid::touch_bit(spheroid::holds::sky)) {
                EXPECT_EQ(f.at(x, y, 1), 0.05);
            }
        }
    for (int h = 0; h < 5; ++h) EXPECT_GT(counts[h], 100) << "holds " << h;
}

}  // namespace
