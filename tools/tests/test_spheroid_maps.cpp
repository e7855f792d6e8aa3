// The ideal map and the textures: the map layouts' orientation, thin lines of known latitude
// read off a rendered frame on the rows of those latitudes, texture images on their grid
// (graphic or centric rows), and the frame read at the true positions against the texture.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "render_spheroid.h"

namespace
{

TEST(SpheroidMaps, LayoutsPlaceLongitudeAndLatitudeAsTheSuitesMaps)
{
    const spheroid::map_layout e = spheroid::equatorial_layout(0.25);
    EXPECT_EQ(e.width, 1440);
    EXPECT_EQ(e.height, 720);
    double lon = 0, lat = 0;
    spheroid::map_coordinates(e, 0, 0, lon, lat);
    EXPECT_EQ(lon, 0.0);  // 360 at the left edge
    EXPECT_EQ(lat, 90.0);
    spheroid::map_coordinates(e, 1439, 360, lon, lat);
    EXPECT_EQ(lon, 0.25);
    EXPECT_EQ(lat, 0.0);
    // Polar maps: the northern map has longitude 90 below the pole and 180 left of it, the
    // southern 90 above.
    struct polar_case {
        spheroid::map_kind kind;
        int j, i;
        double lon, lat;
    };
    const polar_case cases[] = {
        {spheroid::map_kind::north_polar, 60, 50, 0, 80},
        {spheroid::map_kind::north_polar, 50, 60, 90, 80},
        {spheroid::map_kind::north_polar, 40, 50, 180, 80},
        {spheroid::map_kind::north_polar, 50, 40, 270, 80},
        {spheroid::map_kind::south_polar, 50, 40, 90, -80},
        {spheroid::map_kind::south_polar, 50, 60, 270, -80},
        {spheroid::map_kind::south_polar, 60, 50, 0, -80},
    };
    for (const polar_case& c : cases) {
        const spheroid::map_layout p = spheroid::polar_layout(c.kind, 1.0, 100);
        spheroid::map_coordinates(p, c.j, c.i, lon, lat);
        EXPECT_NEAR(lon, c.lon, 1e-12) << c.j << "," << c.i;
        EXPECT_NEAR(lat, c.lat, 1e-12);
        double j = 0, i = 0;
        ASSERT_TRUE(spheroid::map_position(p, c.lon, c.lat, j, i));
        EXPECT_NEAR(j, c.j, 1e-9);
        EXPECT_NEAR(i, c.i, 1e-9);
    }
}

// A frame of thin lines of latitude, mapped by reading the frame at the true positions: each
// line's darkness, summed over rows near it, is centred on the row of its latitude.
TEST(SpheroidMaps, LinesOfKnownLatitudeComeOutOnTheirRows)
{
    struct line_case {
        const char* planet;
        double b0;
        spheroid::latitude_kind rows;
        std::vector<double> lats;  // on the side the tilt shows
    };
    const line_case cases[] = {
        {"jupiter", -3, spheroid::latitude_kind::graphic, {-45, -30, 30, 45, 60}},
        {"jupiter", 20, spheroid::latitude_kind::centric, {-60, -45, -30, 30, 45}},
        {"saturn", 26, spheroid::latitude_kind::graphic, {-60, -45, -30, -15, 30}}};
    for (const line_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planet << " B0 " << c.b0);
        spheroid::scene s;
        s.geo.width = s.geo.height = 700;
        s.geo.x = s.geo.y = 349.5;
        s.geo.ra = 320;
        s.geo.body = *spheroid::planet_radii(c.planet);
        s.geo.b0_deg = c.b0;
        s.geo.cm_deg = 200;
        s.tex.kind = spheroid::texture_kind::lines;
        s.tex.line_lats_deg = c.lats;
        s.tex.line_sigma_deg = 0.4;
        s.tex.line_rows = c.rows;
        s.supersample = 4;
        const spheroid::frame f = spheroid::render_frame(s);
        const double gpp = 0.25;
        const spheroid::map_truth t =
            spheroid::ideal_map(s, spheroid::equatorial_layout(gpp), c.rows, 0.3);
        const std::vector<double> m = spheroid::sample_at_truth(f, s, t, false);
        const int w = t.layout.width;
        for (double lat : s.tex.line_lats_deg) {
            const int row = t.layout.height / 2 - static_cast<int>(std::lround(lat / gpp));
            // Columns within 40 degrees of the central meridian (800 - 40 ... 800 + 40 at 0.25).
            double sum = 0, moment = 0;
            int columns = 0;
            for (int j = w - 960; j < w - 640; ++j) {
                bool all = true;
                for (int i = row - 8; i <= row + 8; ++i) all = all && t.shown[i * w + j];
                if (!all) continue;
                ++columns;
                for (int i = row - 8; i <= row + 8; ++i) {
                    const double d = 0.7 - m[(i * w + j) * 3 + 1];
                    sum += d;
                    moment += d * i;
                }
            }
            ASSERT_GT(columns, 100) << lat;
            EXPECT_NEAR(moment / sum, t.layout.height / 2 - lat / gpp, 0.1) << "line at " << lat;
        }
    }
}

TEST(SpheroidMaps, ImageTexturesHoldTheirSamplesOnTheirGrid)
{
    // A 72 x 36 image (5 degrees a pixel), each sample its own value.
    auto img = std::make_shared<spheroid::texture_image>();
    img->width = 72;
    img->height = 36;
    for (int i = 0; i < 36; ++i)
        for (int j = 0; j < 72; ++j) {
            img->rgb.push_back(i / 36.0);
            img->rgb.push_back(j / 72.0);
            img->rgb.push_back(0.5);
        }
    spheroid::texture t;
    t.kind = spheroid::texture_kind::image;
    t.image = img;
    double rgb[3];
    // Map grid: column j at (72 - j) * 5, row i at (18 - i) * 5; between them bilinear.
    for (auto [i, j] : {std::pair{0, 0}, {18, 1}, {35, 71}, {7, 40}}) {
        spheroid::texture_rgb(t, std::fmod((72 - j) * 5.0, 360.0), (18 - i) * 5.0, 0.0, rgb);
        EXPECT_NEAR(rgb[0], i / 36.0, 1e-12) << i << "," << j;
        EXPECT_NEAR(rgb[1], j / 72.0, 1e-12);
    }
    spheroid::texture_rgb(t, (72 - 10.5) * 5.0, (18 - 3.25) * 5.0, 0.0, rgb);
    EXPECT_NEAR(rgb[0], 3.25 / 36.0, 1e-12);
    EXPECT_NEAR(rgb[1], 10.5 / 72.0, 1e-12);
    // Across the seam: between column 71 (5 degrees) and column 0 (360 = 0).
    spheroid::texture_rgb(t, 2.5, 0.0, 0.0, rgb);
    EXPECT_NEAR(rgb[1], 0.5 * (71 + 0) / 72.0, 1e-12);
    // Cell grid: column j centred on 360 - (j + 0.5) * 5, row i on 90 - (i + 0.5) * 5.
    t.grid = spheroid::image_grid::cells;
    spheroid::texture_rgb(t, 360 - 3.5 * 5, 90 - 10.5 * 5, 0.0, rgb);
    EXPECT_NEAR(rgb[0], 10 / 36.0, 1e-12);
    EXPECT_NEAR(rgb[1], 3 / 72.0, 1e-12);
    // Centric rows read the centric latitude.
    t.grid = spheroid::image_grid::map;
    t.image_rows = spheroid::latitude_kind::centric;
    spheroid::texture_rgb(t, 100, 47.0, 40.0, rgb);
    EXPECT_NEAR(rgb[0], 10 / 36.0, 1e-12);
}

TEST(SpheroidMaps, FrameReadAtTheTruePositionsGivesTheTexture)
{
    // A real texture (a procedural planet sampled as an image, as a test would use a file),
    // rendered and read back where the geometry says: the texture again, over what the frame
    // shows, for equatorial and polar maps, graphic and centric rows, with and without the
    // Minnaert law divided out.
    struct map_case {
        const char* planet;
        spheroid::texture_kind kind;
        double b0;
        spheroid::map_kind layout;
        spheroid::latitude_kind lat;
        bool rings, law;
        double min_db;
    };
    const map_case cases[] = {
        {"jupiter", spheroid::texture_kind::banded, -3, spheroid::map_kind::equatorial,
         spheroid::latitude_kind::graphic, false, false, 43},
        {"jupiter", spheroid::texture_kind::banded, 25, spheroid::map_kind::south_polar,
         spheroid::latitude_kind::centric, false, true, 46},
        {"saturn", spheroid::texture_kind::saturn, -27, spheroid::map_kind::equatorial,
         spheroid::latitude_kind::graphic, true, true, 48.5},
        {"mars", spheroid::texture_kind::mars, -15, spheroid::map_kind::north_polar,
         spheroid::latitude_kind::centric, false, true, 50},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.planet);
        spheroid::scene s;
        s.geo.width = s.geo.height = 600;
        s.geo.x = 300.2;
        s.geo.y = 299.1;
        s.geo.ra = c.rings ? 120 : 280;
        s.geo.body = *spheroid::planet_radii(c.planet);
        s.geo.b0_deg = c.b0;
        s.geo.cm_deg = 75;
        s.geo.pa_deg = 10;
        s.geo.rings = c.rings;
        spheroid::texture procedural;
        procedural.kind = c.kind;
        const double f = spheroid::flattening(s.geo);
        s.tex.kind = spheroid::texture_kind::image;
        s.tex.image = std::make_shared<spheroid::texture_image>(
            spheroid::sample_texture(procedural, 0.25, c.lat, f));
        s.tex.image_rows = c.lat;
        if (c.law) {
            s.phot.kind = spheroid::law::minnaert;
            s.phot.k[0] = 0.7;
            s.phot.k[1] = 0.85;
            s.phot.k[2] = 1.0;
        }
        const spheroid::frame frame = spheroid::render_frame(s);
        const spheroid::map_layout m = c.layout == spheroid::map_kind::equatorial
                                           ? spheroid::equatorial_layout(0.5)
                                           : spheroid::polar_layout(c.layout, 0.25, 240);
        // Leave out the pixels that the frame's pixels near rings or ring shadow spoil.
        spheroid::map_truth t = spheroid::ideal_map(s, m, c.lat, 0.3);
        const std::size_t before = t.shown_count();
        spheroid::drop_near(t, frame,
                            spheroid::touch_bit(spheroid::holds::ring_over_globe) |
                                spheroid::touch_bit(spheroid::holds::globe_in_ring_shadow),
                            2);
        EXPECT_EQ(t.shown_count() < before, c.rings);
        const std::vector<std::uint8_t>& mask = t.shown;
        ASSERT_GT(t.shown_count(), 2000u);
        const std::vector<double> got = spheroid::sample_at_truth(frame, s, t, c.law);
        const double db = spheroid::psnr(t.rgb, got, mask);
        EXPECT_GT(db, c.min_db);
        // Sampled one map pixel off, the same comparison falls well below.
        std::vector<double> shifted(got.size(), 0.0);
        for (int i = 0; i < m.height; ++i)
            for (int j = 1; j < m.width; ++j)
                for (int ch = 0; ch < 3; ++ch)
                    shifted[(i * m.width + j) * 3 + ch] = got[(i * m.width + j - 1) * 3 + ch];
        EXPECT_LT(spheroid::psnr(t.rgb, shifted, mask), db - 6);
    }
}

TEST(SpheroidMaps, ShownExcludesTheFarSideNightRingsAndTheirShadow)
{
    spheroid::scene s;
    s.geo.width = 800;
    s.geo.height = 600;
    s.geo.x = 399.5;
    s.geo.y = 299.5;
    s.geo.ra = 150;
    s.geo.body = *spheroid::planet_radii("saturn");
    s.geo.b0_deg = -20;
    s.geo.rings = true;
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = -24;  // the ring shadow on the north, the Earth sees the north
    s.geo.sun_lon_deg = 40;
    const spheroid::map_truth t = spheroid::ideal_map(s, spheroid::equatorial_layout(1.0),
                                                      spheroid::latitude_kind::graphic, 0.0);
    const spheroid::geometry g = spheroid::make_geometry(s.geo);
    int ring_covered = 0, shadowed = 0, night = 0, shown = 0;
    for (std::size_t k = 0; k < t.shown.size(); ++k) {
        const spheroid::point_on_frame p = spheroid::locate(g, t.lon[k], t.lat_graphic[k]);
        ring_covered += p.ring_covered;
        shadowed += p.ring_shadowed && p.near_side;
        night += p.near_side && !(p.mu0 > 0);
        shown += t.shown[k];
        if (t.shown[k]) {
            EXPECT_TRUE(p.visible && p.lit && !p.ring_shadowed && !p.ring_covered);
            const spheroid::point_truth at = spheroid::truth_at(g, p.x, p.y);
            EXPECT_EQ(at.what, spheroid::holds::globe);
        }
    }
    EXPECT_GT(ring_covered, 100);
    EXPECT_GT(shadowed, 100);
    EXPECT_GT(night, 100);
    EXPECT_GT(shown, 5000);
}

}  // namespace
