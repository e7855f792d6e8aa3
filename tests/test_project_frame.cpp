// Maps of full-precision frames with an alpha channel: what holds data and
// what does not, at 16 bits and from the 8-bit store.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "angles.h"
#include "frame.h"
#include "frame_sample.h"
#include "navigation.h"
#include "project_body_map.h"
#include "project_frame.h"
#include "render.h"
#include "view_direction.h"

namespace
{

struct scene_frame {
    render::disk_scene scene;
    frame f;
};

// A disk with the Sun 40 degrees north of the equator, west of the centre.
scene_frame sunlit_disk(double xc)
{
    scene_frame s;
    render::disk_scene& d = s.scene;
    d.width = 320;
    d.height = 240;
    d.xc = xc;
    d.yc = 120.5;
    d.ra = d.rp = 100;
    d.cm_deg = 50;
    d.b0_deg = 10;
    d.posangle_deg = 20;
    d.beta = 0;
    d.sun_at_point = true;
    d.sun_lat_deg = 40;
    d.sun_west_lon_deg = 110;
    const std::vector<unsigned char> rgb = render::render_disk(d);
    s.f.width = d.width;
    s.f.height = d.height;
    s.f.depth = 8;
    s.f.rgb.resize(rgb.size());
    for (size_t i = 0; i < rgb.size(); i++) s.f.rgb[i] = static_cast<uint16_t>(rgb[i] * 257);
    return s;
}

frame_map_params view_of(const render::disk_scene& d, map_layout kind, double gpp)
{
    frame_map_params v;
    v.layout = kind;
    v.cm = d.cm_deg;
    v.b0 = d.b0_deg * deg_to_rad;
    v.delta = 89 * deg_to_rad;
    v.gpp = gpp;
    v.disk = {d.xc,
              d.yc,
              d.ra,
              d.rp,
              std::cos(d.posangle_deg * deg_to_rad),
              std::sin(d.posangle_deg * deg_to_rad)};
    v.sun_known = true;
    view_direction(v.cm, v.b0, d.sun_lat_deg, d.sun_west_lon_deg, v.sun);
    return v;
}

// The night side, the far side and the part of the disk beyond the frame's
// edge hold no data (alpha 0, black); everything else is the frame's sample.
TEST(FrameMap, NoDataWhereThereIsNoSurfaceToShow)
{
    const scene_frame s = sunlit_disk(60.5);  // the disk crosses the left edge
    const render::scene_trig dv = render::make_scene_trig(s.scene);
    for (map_layout kind : {map_layout::equatorial, map_layout::north}) {
        const frame_map_params v = view_of(s.scene, kind, 1);
        int w = 0, h = 0;
        frame_map_size(v, 0, w, h);
        const rgba_map map = project_frame16(v, s.f, w, h, 3);
        ASSERT_EQ(map.width, w);
        int data = 0, night = 0, off_frame = 0;
        for (int i = 0; i < h; i++) {
            for (int j = 0; j < w; j++) {
                double lat, lon;
                if (kind == map_layout::equatorial) {
                    lat = (h / 2 - i) * 1.0;
                    lon = std::fmod((w - j) * 1.0, 360.0);
                } else {
                    const double right = j - w / 2, down = i - w / 2;
                    lat = 90 - std::sqrt(right * right + down * down);
                    lon = std::atan2(down, right) / render::deg;
                }
                const uint16_t* px = &map.samples[(static_cast<size_t>(i) * w + j) * 4];
                const render::view_point p = render::view_from_surface(lat, lon, dv);
                const double sun = p.x3 * dv.sun_x + p.y3 * dv.sun_y + p.z3 * dv.sun_z;
                const render::image_point q = render::image_from_view(p, dv);
                if (px[3] == 0) {
                    EXPECT_TRUE(px[0] == 0 && px[1] == 0 && px[2] == 0);
                    if (p.z3 > 0.2 && sun > 0.01 && q.x > 1) {
                        ADD_FAILURE() << "no data at lat " << lat << " lon " << lon;
                        return;
                    }
                    night += p.z3 > 0.2 && sun < -0.01;
                    off_frame += p.z3 > 0.2 && sun > 0.01 && q.x < -1;
                    continue;
                }
                EXPECT_EQ(px[3], 65535);
                ASSERT_TRUE(p.z3 > -0.01 && sun > -0.01 && q.x > -0.01)
                    << "data at lat " << lat << " lon " << lon;
                uint16_t expected[3];
                ASSERT_TRUE(frame_bilinear(s.f, q.x, q.y, expected));
                for (int k = 0; k < 3; k++) EXPECT_NEAR(px[k], expected[k], 2);
                data++;
            }
        }
        EXPECT_GT(data, 2000);
        EXPECT_GT(night, 500);
        if (kind == map_layout::equatorial) {
            EXPECT_GT(off_frame, 200);
        }
    }
}

// The 8-bit map of a frame's 8-bit store takes the classic store rule; its
// pole mark is green with full alpha, at both depths.
TEST(FrameMap, EightBitStoreAndPoleMark)
{
    const scene_frame s = sunlit_disk(160.5);
    frame_map_params v = view_of(s.scene, map_layout::north, 0.5);
    v.pole_mark = true;
    v.sun_known = false;
    v.beta = 1;
    rgb_image store = make_rgb_image(s.f.width, s.f.height);
    for (size_t i = 0; i < s.f.rgb.size(); i++)
        rgb_raster(store)[i] = static_cast<unsigned char>((s.f.rgb[i] * 255 + 32767) / 65535);
    int w = 0, h = 0;
    frame_map_size(v, 30, w, h);
    EXPECT_EQ(w, 240);
    const rgba8_map m8 = project_frame8(v, store, w, h, 2);
    const rgba_map m16 = project_frame16(v, s.f, w, h, 2);
    const size_t pole = (static_cast<size_t>(w / 2) * w + w / 2) * 4;
    EXPECT_EQ(std::vector<uint16_t>(m8.samples.begin() + pole, m8.samples.begin() + pole + 4),
              (std::vector<uint16_t>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<uint16_t>(m16.samples.begin() + pole, m16.samples.begin() + pole + 4),
              (std::vector<uint16_t>{0, 65535, 0, 65535}));
    // Elsewhere the two depths agree to the 8-bit step; limb darkening
    // brightens towards the limb in both, clamped at white.
    int compared = 0;
    for (size_t p = 0; p < m8.samples.size(); p += 4) {
        if (p == pole) continue;
        ASSERT_EQ(m8.samples[p + 3] != 0, m16.samples[p + 3] != 0);
        if (!m8.samples[p + 3]) continue;
        for (int k = 0; k < 3; k++) EXPECT_NEAR(m8.samples[p + k], m16.samples[p + k] / 257.0, 2.6);
        compared++;
    }
    EXPECT_GT(compared, 10000);
}

// A map filled while its rows are handed on (to be written as they come):
// every row handed once, in runs that follow on from the top, each already
// as the finished map holds it (the pole mark included), and the map the
// same as filled without handing, on the classic sphere and on the spheroid.
TEST(FrameMap, RowsHandedInOrderAreFinal)
{
    const scene_frame s = sunlit_disk(160.5);
    rgb_image store = make_rgb_image(s.f.width, s.f.height);
    for (size_t i = 0; i < s.f.rgb.size(); i++)
        rgb_raster(store)[i] = static_cast<unsigned char>(s.f.rgb[i] / 257);
    observation g;
    g.cm = s.scene.cm_deg;
    g.b0 = s.scene.b0_deg;
    g.pa = s.scene.posangle_deg;
    const frame_disk disk{s.scene.xc, s.scene.yc, s.scene.ra, s.scene.rp * 0.95};
    const map_layout layouts[] = {map_layout::equatorial, map_layout::north, map_layout::south};
    for (const bool body : {false, true}) {
        for (const map_layout layout : layouts) {
            frame_map_params v = view_of(s.scene, layout, 0.75);
            v.pole_mark = true;
            body_map_setup b;
            b.grid = make_map_grid(layout, 0.75, 20);
            b.nav = make_navigation(disk, g, planet_body("jupiter", disk, g.b0));
            b.pole_mark = true;
            int w = 0, h = 0;
            frame_map_size(v, 20, w, h);
            if (body) w = b.grid.width, h = b.grid.height;
            const rgba8_map whole =
                body ? project_body8(b, store, 3) : project_frame8(v, store, w, h, 3);
            for (const int threads : {1, 4}) {
                rgba8_map map;
                ASSERT_TRUE(make_rgba_raster(w, h, 8, map));
                std::vector<uint8_t> seen;
                int next = 0;
                const finished_rows handed = [&](int first, int end) {
                    EXPECT_EQ(first, next);
                    EXPECT_LT(first, end);
                    next = end;
                    seen.insert(seen.end(),
                                map.samples.begin() + static_cast<size_t>(first) * w * 4,
                                map.samples.begin() + static_cast<size_t>(end) * w * 4);
                };
                if (body)
                    project_body(b, store, map, threads, handed);
                else
                    project_frame(v, store, map, threads, handed);
                const std::string name = std::string(body ? "spheroid " : "sphere ") +
                                         layout_name(layout) + ", " + std::to_string(threads) +
                                         " threads";
                EXPECT_EQ(next, h) << name;
                EXPECT_TRUE(seen == std::vector<uint8_t>(map.samples.begin(), map.samples.end()))
                    << name;
                EXPECT_TRUE(map.samples == whole.samples) << name;
                const size_t pole = (static_cast<size_t>(h / 2) * w + w / 2) * 4;
                if (layout != map_layout::equatorial) {
                    EXPECT_EQ(map.samples[pole + 1], 255) << name;
                }
            }
        }
    }
}

}  // namespace
