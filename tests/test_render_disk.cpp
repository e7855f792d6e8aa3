// Rendering onto a disk: the limb's coverage in alpha, the colour never
// darkened by it, the night side, the same bytes for any number of threads,
// and the grid's lines where the latitudes and longitudes they stand for lie.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render_disk.h"
#include "render_spheroid.h"
#include "spheroid.h"

namespace
{

constexpr double pi = 3.14159265358979323846;

frame_navigation navigation_of(double x, double y, double ra, double f, double b0, double cm,
                               double pa, std::optional<sun_point> sun = std::nullopt)
{
    observation o;
    o.cm = cm;
    o.b0 = b0;
    o.pa = pa;
    o.sun = sun;
    body_model body;
    body.flattening = f;
    return make_navigation({x, y, ra, ra * apparent_polar_ratio(f, b0)}, o, body);
}

disk_render picture_of(const frame_navigation& n, int width, int height)
{
    disk_render r;
    r.nav = n;
    r.width = width;
    r.height = height;
    return r;
}

const surface_source uniform = [](const surface_point&, double rgb[3]) {
    rgb[0] = 30000;
    rgb[1] = 20000;
    rgb[2] = 10000;
    return true;
};

TEST(RenderDisk, LimbCoverageAddsUpToTheDisksArea)
{
    struct disk_case {
        double x, y, ra, f, b0, pa;
    };
    const disk_case cases[] = {
        {60, 55, 40, 0, 0, 0},
        {60.3, 54.8, 40, 0.065, 0, 0},
        {61.7, 58.2, 45.5, 0.098, 10, 33},
        {58.1, 60.9, 30.2, 0.2, -20, -71},
    };
    for (const disk_case& c : cases) {
        const frame_navigation n = navigation_of(c.x, c.y, c.ra, c.f, c.b0, 0, c.pa);
        double area = 0;
        for (int y = 0; y < 120; y++)
            for (int x = 0; x < 120; x++) area += limb_coverage(n, x, y);
        EXPECT_NEAR(area, pi * n.ra * n.rp, 2e-4 * pi * n.ra * n.rp)
            << c.ra << " " << c.f << " " << c.pa;
    }
    // On the outline at the end of an axis half the pixel is covered; a
    // pixel beyond the outline by more than half its diagonal not at all.
    const frame_navigation n = navigation_of(50, 50, 30, 0, 0, 0, 0);
    EXPECT_NEAR(limb_coverage(n, 80, 50), 0.5, 1e-12);
    EXPECT_NEAR(limb_coverage(n, 50, 80), 0.5, 1e-12);
    EXPECT_EQ(limb_coverage(n, 50, 50), 1.0);
    EXPECT_EQ(limb_coverage(n, 81, 50), 0.0);
}

TEST(RenderDisk, LimbShowsInAlphaAloneAndTheColourIsNotDarkened)
{
    const frame_navigation n = navigation_of(40.3, 39.6, 30.4, 0.065, 12, 100, 20);
    disk_render r = picture_of(n, 80, 80);
    std::vector<uint16_t> rgba;
    render_disk(r, uniform, rgba);
    double alpha = 0;
    int partial = 0;
    for (size_t p = 0; p < rgba.size() / 4; p++) {
        const uint16_t* px = &rgba[p * 4];
        if (px[3] == 0) {
            EXPECT_EQ(px[0] + px[1] + px[2], 0);
            continue;
        }
        alpha += px[3] / 65535.0;
        if (px[3] < 65535) partial++;
        ASSERT_EQ(px[0], 30000);
        ASSERT_EQ(px[1], 20000);
        ASSERT_EQ(px[2], 10000);
    }
    EXPECT_NEAR(alpha, pi * n.ra * n.rp, 1e-3 * pi * n.ra * n.rp);
    EXPECT_GT(partial, 100);
}

TEST(RenderDisk, NightSideIsBlackAndTheTerminatorSharesThePixel)
{
    // The Sun 90 degrees west of the central meridian: the half of the disk
    // to the left (west) is lit, the terminator on the central meridian.
    const frame_navigation n = navigation_of(49.5, 49.5, 40, 0, 0, 100, 0, sun_point{0, 190});
    disk_render r = picture_of(n, 100, 100);
    std::vector<uint16_t> rgba;
    render_disk(r, uniform, rgba);
    double lit = 0;
    for (int y = 0; y < 100; y++) {
        for (int x = 0; x < 100; x++) {
            const uint16_t* px = &rgba[(static_cast<size_t>(y) * 100 + x) * 4];
            if (px[3] == 0) continue;
            lit += px[0] / 30000.0 * px[3] / 65535.0;
            if (limb_coverage(n, x, y) < 1) continue;
            EXPECT_TRUE(x <= 51 || px[0] == 0) << x << "," << y;
            EXPECT_TRUE(x >= 48 || px[0] == 30000) << x << "," << y;
        }
    }
    EXPECT_NEAR(lit, pi * 40 * 40 / 2, 0.01 * pi * 40 * 40 / 2);
    // Without night_black the whole disk is lit.
    r.night_black = false;
    render_disk(r, uniform, rgba);
    for (size_t p = 0; p < rgba.size() / 4; p++) {
        if (rgba[p * 4 + 3] > 0) {
            ASSERT_EQ(rgba[p * 4], 30000);
        }
    }
}

TEST(RenderDisk, SameBytesForAnyNumberOfThreads)
{
    const frame_navigation n = navigation_of(70.2, 64.9, 55, 0.098, -18, 40, 130, sun_point{5, 70});
    disk_render r = picture_of(n, 141, 131);
    r.grid_step = 15;
    r.depth = 8;
    r.shading = [](const surface_point& s, double gain[3]) {
        gain[0] = gain[1] = gain[2] = classic_limb_darkening(0.6, s.mu);
    };
    // Holes in the source where the longitude is a multiple of 20 degrees.
    const surface_source holes = [](const surface_point& s, double rgb[3]) {
        if (std::fmod(s.lon, 20) < 3) return false;
        rgb[0] = 1000 + 100 * s.lat;
        rgb[1] = 40000;
        rgb[2] = 300 * s.lon / 3;
        return true;
    };
    std::vector<uint16_t> one, many;
    r.threads = 1;
    render_disk(r, holes, one);
    r.threads = 7;
    render_disk(r, holes, many);
    EXPECT_EQ(one, many);
}

// The grid over a transparent surface: alpha is the lines' coverage at half
// opacity. Along each line, the centroid of that coverage across the line
// lies on the point the renderer of test scenes puts the latitude or
// longitude at (its own geometry), within 0.1 px.
TEST(RenderDisk, GridLinesLieOnTheirLatitudesAndLongitudes)
{
    const double f = 0.065, b0 = 25, cm = 40, pa = 30, ra = 300;
    const int size = 680;
    const frame_navigation n = navigation_of(339.5, 339.5, ra, f, b0, cm, pa);
    disk_render r = picture_of(n, size, size);
    r.grid_step = 30;
    const surface_source none = [](const surface_point&, double*) { return false; };
    std::vector<uint16_t> rgba;
    render_disk(r, none, rgba);
    auto coverage = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= size || y >= size) return 0.0;
        return rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] / (0.5 * 65535);
    };

    spheroid::view v;
    v.width = v.height = size;
    v.x = v.y = 339.5;
    v.ra = ra;
    v.body = {71492.0, 71492.0 * (1 - f)};
    v.b0_deg = b0;
    v.cm_deg = cm;
    v.pa_deg = pa;
    const spheroid::geometry g = spheroid::make_geometry(v);

    double worst = 0;
    int points = 0;
    // measure(lon, lat, along_lon): the centroid's offset across the line
    // through the point, the line running in longitude (a parallel) or in
    // latitude (a meridian).
    auto measure = [&](double lon, double lat, bool parallel) {
        const spheroid::point_on_frame p = spheroid::locate(g, lon, lat);
        if (!(p.mu > 0.3)) return;
        const double d = 0.05;
        const spheroid::point_on_frame a =
            parallel ? spheroid::locate(g, lon - d, lat) : spheroid::locate(g, lon, lat - d);
        const spheroid::point_on_frame b =
            parallel ? spheroid::locate(g, lon + d, lat) : spheroid::locate(g, lon, lat + d);
        double tx = b.x - a.x, ty = b.y - a.y;
        const double len = std::hypot(tx, ty);
        tx /= len;
        ty /= len;
        const double nx = -ty, ny = tx;
        // The line's curvature across, so that offsets are taken from the
        // curve and not from its tangent.
        const double bend =
            ((a.x + b.x - 2 * p.x) * nx + (a.y + b.y - 2 * p.y) * ny) / (len * len / 4);
        double sum = 0, moment = 0;
        for (int y = static_cast<int>(p.y) - 5; y <= static_cast<int>(p.y) + 5; y++) {
            for (int x = static_cast<int>(p.x) - 5; x <= static_cast<int>(p.x) + 5; x++) {
                const double along = (x - p.x) * tx + (y - p.y) * ty;
                const double across = (x - p.x) * nx + (y - p.y) * ny - bend * along * along / 2;
                if (std::fabs(along) > 2.5 || std::fabs(across) > 3) continue;
                sum += coverage(x, y);
                moment += coverage(x, y) * across;
            }
        }
        // A line 1 px wide, 5 px of it.
        EXPECT_NEAR(sum, 5, 1) << lon << " " << lat;
        worst = std::fmax(worst, std::fabs(moment / sum));
        points++;
    };
    for (double lat = -60; lat <= 60; lat += 30)
        for (double lon = 0; lon < 360; lon += 1)
            if (std::fabs(std::remainder(lon, 30.0)) > 4) measure(lon, lat, true);
    for (double lon = 0; lon < 360; lon += 30)
        for (double lat = -70; lat <= 70; lat += 1)
            if (std::fabs(std::remainder(lat, 30.0)) > 4) measure(lon, lat, false);
    std::printf("grid: %d points on the lines, worst centroid %.3f px off\n", points, worst);
    EXPECT_GT(points, 400);
    EXPECT_LE(worst, 0.1);
}

}  // namespace
