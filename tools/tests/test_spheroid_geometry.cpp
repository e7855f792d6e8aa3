// The spheroid's geometry against closed forms written here from the conventions: the
// outline, where a point of known longitude and latitude appears, the latitudes' relation
// and the normal, and the round trip pixel -> surface point -> pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render_spheroid.h"

namespace
{

using spheroid::deg;

struct case_view {
    const char* name;
    double a, c, b0, cm, pa;
    bool mirror, turn;
};

const case_view views[] = {
    {"jupiter tilted", 71492, 66854, -3, 40, 0, false, false},
    {"jupiter turned axis", 71492, 66854, 12, 300, 25, false, false},
    {"saturn high tilt", 60268, 54364, 27, 10, -15, false, false},
    {"saturn low tilt mirrored", 60268, 54364, -26.5, 200, 170, true, false},
    {"mars south up", 3396.19, 3376.20, 20, 90, 5, false, true},
    {"round planet, both flips", 6051.8, 6051.8, -10, 359, 200, true, true},
    {"strongly oblate", 100, 70, 45, 123, 33, false, false},
};

spheroid::view make_view(const case_view& c)
{
    spheroid::view v;
    v.width = 800;
    v.height = 600;
    v.x = 401.25;
    v.y = 297.5;
    v.ra = 230.0;
    v.body = {c.a, c.c};
    v.b0_deg = c.b0;
    v.cm_deg = c.cm;
    v.pa_deg = c.pa;
    v.mirror = c.mirror;
    v.turn = c.turn;
    return v;
}

// The sky position (pixels as the sky shows them) of a point given in the sky plane (u right,
// w up, units of a): turned by pa about the planet's centre.
void sky_pixel(const spheroid::view& v, double u, double w, double& x, double& y)
{
    const double c = std::cos(v.pa_deg * deg), s = std::sin(v.pa_deg * deg);
    x = v.x + v.ra * (u * c - w * s);
    y = v.y - v.ra * (u * s + w * c);
}

// The file's pixel of a sky pixel.
void file_pixel(const spheroid::view& v, double xs, double ys, double& x, double& y)
{
    x = xs;
    y = ys;
    if (v.mirror) x = v.width - 1 - x;
    if (v.turn) {
        x = v.width - 1 - x;
        y = v.height - 1 - y;
    }
}

// Closed form: a point of planetographic latitude b and west longitude l on the spheroid,
// seen from planetocentric declination DE above meridian CM. With d = l - CM, the point is
// (rho cos d, -rho sin d, z) in a frame whose x axis is the central meridian; the Earth lies
// along (cos DE, 0, sin DE), the sky's up along (-sin DE, 0, cos DE), its right along y.
void predicted_pixel(const spheroid::view& v, double lon, double lat, double& x, double& y,
                     double& mu)
{
    const double q = v.body.c_km / v.body.a_km, de = -v.b0_deg * deg;
    const double b = lat * deg, d = (lon - v.cm_deg) * deg;
    const double n = std::sqrt(std::cos(b) * std::cos(b) + q * q * std::sin(b) * std::sin(b));
    const double rho = std::cos(b) / n, z = q * q * std::sin(b) / n;
    const double u = -rho * std::sin(d);
    const double w = -rho * std::cos(d) * std::sin(de) + z * std::cos(de);
    mu = std::cos(b) * std::cos(d) * std::cos(de) + std::sin(b) * std::sin(de);
    double xs = 0, ys = 0;
    sky_pixel(v, u, w, xs, ys);
    file_pixel(v, xs, ys, x, y);
}

TEST(SpheroidGeometry, OutlineIsTheApparentEllipse)
{
    for (const case_view& c : views) {
        SCOPED_TRACE(c.name);
        const spheroid::view v = make_view(c);
        const spheroid::geometry g = spheroid::make_geometry(v);
        const double q = c.c / c.a, de = -c.b0 * deg;
        const double rp =
            v.ra * std::sqrt(q * q * std::cos(de) * std::cos(de) + std::sin(de) * std::sin(de));
        EXPECT_NEAR(spheroid::apparent_polar_radius(v), rp, 1e-9);
        for (int k = 0; k < 24; ++k) {
            // Along the direction at angle t from the projected equator (sky plane).
            const double t = (k * 15.0 + 7.0) * deg;
            const double expected =
                v.ra * rp / std::hypot(rp * std::cos(t), v.ra * std::sin(t)) / v.ra;
            double lo = 0.0, hi = 1.5;  // in units of a, along the direction
            for (int it = 0; it < 60; ++it) {
                const double m = 0.5 * (lo + hi);
                double xs = 0, ys = 0, x = 0, y = 0;
                sky_pixel(v, m * std::cos(t), m * std::sin(t), xs, ys);
                file_pixel(v, xs, ys, x, y);
                (spheroid::truth_at(g, x, y).on_globe ? lo : hi) = m;
            }
            EXPECT_NEAR(lo * v.ra, expected * v.ra, 1e-6) << "direction " << t / deg;
        }
    }
}

TEST(SpheroidGeometry, KnownPointAppearsAtItsPredictedPixel)
{
    for (const case_view& c : views) {
        SCOPED_TRACE(c.name);
        const spheroid::view v = make_view(c);
        const spheroid::geometry g = spheroid::make_geometry(v);
        for (double lat : {-70.0, -33.0, 0.0, 12.5, 45.0, 80.0})
            for (double dl : {-75.0, -20.0, 0.0, 35.0, 88.0}) {
                const double lon = std::fmod(c.cm + dl + 360.0, 360.0);
                double x = 0, y = 0, mu = 0;
                predicted_pixel(v, lon, lat, x, y, mu);
                const spheroid::point_on_frame p = spheroid::locate(g, lon, lat);
                EXPECT_NEAR(p.x, x, 1e-9);
                EXPECT_NEAR(p.y, y, 1e-9);
                EXPECT_NEAR(p.mu, mu, 1e-12);
                EXPECT_EQ(p.near_side, mu > 0);
                if (mu < 0.02) continue;
                // The ray through that pixel meets the surface at that point.
                const spheroid::point_truth t = spheroid::truth_at(g, x, y);
                ASSERT_TRUE(t.on_globe);
                EXPECT_NEAR(t.s.lat_graphic_deg, lat, 1e-7);
                EXPECT_NEAR(std::remainder(t.s.lon_deg - lon, 360.0), 0.0, 1e-7);
            }
    }
}

TEST(SpheroidGeometry, SpotRenderedAtKnownPointIsCentredOnItsPredictedPixel)
{
    // A small dark spot on a flat surface: the centroid of its darkness in the frame.
    struct spot_case {
        double b0, pa, lat, dlon;
    };
    const spot_case cases[] = {{-3, 0, 30, 20}, {25, 40, -45, -30}, {-20, -10, 60, 0}};
    for (const spot_case& sc : cases) {
        spheroid::scene s;
        s.geo = make_view({"", 71492, 66854, sc.b0, 150, sc.pa, false, false});
        s.tex.kind = spheroid::texture_kind::flat;
        s.tex.spots.push_back({sc.lat, 150 + sc.dlon, 0.6, 0.2});
        s.supersample = 4;
        const spheroid::frame f = spheroid::render_frame(s);
        const spheroid::geometry g = spheroid::make_geometry(s.geo);
        double x = 0, y = 0, mu = 0;
        predicted_pixel(s.geo, 150 + sc.dlon, sc.lat, x, y, mu);
        double sum = 0, sx = 0, sy = 0;
        for (int py = static_cast<int>(y) - 12; py <= static_cast<int>(y) + 12; ++py)
            for (int px = static_cast<int>(x) - 12; px <= static_cast<int>(x) + 12; ++px) {
                const double d = 0.7 - f.at(px, py, 1);
                ASSERT_TRUE(spheroid::truth_at(g, px, py).on_globe);
                sum += d;
                sx += d * px;
                sy += d * py;
            }
        // The spot is foreshortened, not shifted: its centroid within a few hundredths.
        EXPECT_NEAR(sx / sum, x, 0.05) << sc.lat;
        EXPECT_NEAR(sy / sum, y, 0.05) << sc.lat;
    }
}

TEST(SpheroidGeometry, LatitudesFollowTheNormalAndTheRadius)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> along(-1.0, 1.0);
    for (const case_view& c : views) {
        SCOPED_TRACE(c.name);
        const spheroid::view v = make_view(c);
        const spheroid::geometry g = spheroid::make_geometry(v);
        const double f = 1.0 - c.c / c.a;
        int checked = 0;
        while (checked < 200) {
            const double x = v.x + v.ra * along(rng), y = v.y + v.ra * along(rng);
            const spheroid::point_truth t = spheroid::truth_at(g, x, y);
            if (!t.on_globe || t.s.mu < 0.25) continue;
            ++checked;
            // tan(centric) = (1 - f)^2 tan(graphic)
            EXPECT_NEAR(std::tan(t.s.lat_centric_deg * deg),
                        (1 - f) * (1 - f) * std::tan(t.s.lat_graphic_deg * deg), 1e-9);
            EXPECT_NEAR(spheroid::centric_from_graphic(t.s.lat_graphic_deg, f), t.s.lat_centric_deg,
                        1e-9);
            EXPECT_NEAR(spheroid::graphic_from_centric(t.s.lat_centric_deg, f), t.s.lat_graphic_deg,
                        1e-9);
            // The normal from two tangent directions of neighbouring surface points (central
            // differences).
            const double h = 0.01;
            const spheroid::point_truth x0 = spheroid::truth_at(g, x - h, y);
            const spheroid::point_truth x1 = spheroid::truth_at(g, x + h, y);
            const spheroid::point_truth y0 = spheroid::truth_at(g, x, y - h);
            const spheroid::point_truth y1 = spheroid::truth_at(g, x, y + h);
            double e1[3], e2[3], n[3];
            for (int i = 0; i < 3; ++i)
                e1[i] = x1.s.p[i] - x0.s.p[i], e2[i] = y1.s.p[i] - y0.s.p[i];
            n[0] = e1[1] * e2[2] - e1[2] * e2[1];
            n[1] = e1[2] * e2[0] - e1[0] * e2[2];
            n[2] = e1[0] * e2[1] - e1[1] * e2[0];
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const double mu =
                std::fabs(n[0] * g.toward[0] + n[1] * g.toward[1] + n[2] * g.toward[2]) / len;
            EXPECT_NEAR(std::asin(std::fabs(n[2]) / len) / deg, std::fabs(t.s.lat_graphic_deg),
                        1e-4);
            EXPECT_NEAR(mu, t.s.mu, 1e-6);
            // The radius: centric latitude and the point on the spheroid.
            const double* p = t.s.p;
            EXPECT_NEAR(std::atan2(p[2], std::hypot(p[0], p[1])) / deg, t.s.lat_centric_deg, 1e-9);
            EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] / ((1 - f) * (1 - f)), 1.0, 1e-12);
        }
    }
}

TEST(SpheroidGeometry, PixelToSurfaceToPixelRoundTrip)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> along(-1.1, 1.1);
    for (const case_view& c : views) {
        SCOPED_TRACE(c.name);
        spheroid::view v = make_view(c);
        v.sun_at_earth = false;
        v.ds_deg = 8;
        v.sun_lon_deg = c.cm + 50;
        const spheroid::geometry g = spheroid::make_geometry(v);
        int on = 0;
        for (int k = 0; k < 2000; ++k) {
            const double x = v.x + v.ra * along(rng), y = v.y + v.ra * along(rng);
            const spheroid::point_truth t = spheroid::truth_at(g, x, y);
            if (!t.on_globe) continue;
            ++on;
            const spheroid::point_on_frame p =
                spheroid::locate(g, t.s.lon_deg, t.s.lat_graphic_deg);
            const double tol = t.s.mu > 0.01 ? 1e-8 : 1e-4;
            EXPECT_NEAR(p.x, x, tol);
            EXPECT_NEAR(p.y, y, tol);
            EXPECT_NEAR(p.mu, t.s.mu, 1e-9);
            EXPECT_NEAR(p.mu0, t.s.mu0, 1e-9);
            EXPECT_EQ(p.lit, !t.night);
            const spheroid::point_on_frame pc =
                spheroid::locate_centric(g, t.s.lon_deg, t.s.lat_centric_deg);
            EXPECT_NEAR(pc.x, x, tol);
            EXPECT_NEAR(pc.y, y, tol);
        }
        EXPECT_GT(on, 1000);
    }
}

TEST(SpheroidGeometry, LongitudesGrowToTheLeftOnANorthUpFrame)
{
    spheroid::view v = make_view({"", 71492, 66854, 0, 100, 0, false, false});
    const spheroid::geometry g = spheroid::make_geometry(v);
    const spheroid::point_on_frame west = spheroid::locate(g, 130, 0);
    const spheroid::point_on_frame east = spheroid::locate(g, 70, 0);
    EXPECT_LT(west.x, v.x);
    EXPECT_GT(east.x, v.x);
    // Positive B0 turns the north pole away: the centre shows southern latitudes.
    v.b0_deg = 20;
    const spheroid::point_truth centre = spheroid::truth_at(spheroid::make_geometry(v), v.x, v.y);
    EXPECT_LT(centre.s.lat_centric_deg, -19.0);
    // The north pole at pa 90 lies left of the centre.
    v.b0_deg = 0;
    v.pa_deg = 90;
    const spheroid::point_on_frame pole = spheroid::locate(spheroid::make_geometry(v), 0, 90);
    EXPECT_NEAR(pole.x, v.x - v.ra * 66854.0 / 71492.0, 1e-9);
    EXPECT_NEAR(pole.y, v.y, 1e-9);
}

TEST(SpheroidGeometry, ViewProblemsAreNamed)
{
    struct bad {
        const char* what;
        void (*spoil)(spheroid::view&);
    };
    const bad cases[] = {
        {"size", [](spheroid::view& v) { v.width = 0; }},
        {"radius", [](spheroid::view& v) { v.ra = -1; }},
        {"B0", [](spheroid::view& v) { v.b0_deg = 90; }},
        {"radii", [](spheroid::view& v) { v.body.c_km = 2 * v.body.a_km; }},
        {"finite", [](spheroid::view& v) { v.cm_deg = NAN; }},
    };
    EXPECT_EQ(spheroid::view_problem(spheroid::view{}), "");
    for (const bad& b : cases) {
        spheroid::view v;
        b.spoil(v);
        const std::string why = spheroid::view_problem(v);
        EXPECT_NE(why.find(b.what), std::string::npos) << why;
    }
}

}  // namespace
