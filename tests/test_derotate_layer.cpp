// A frame carried onto the output disk by navigation's lean steps (the body
// point and its normal straight from one navigation to the other) is the
// picture the library's disk renderer draws with that frame as its surface
// source, one point a pixel: the same samples, the same pixels left empty.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame.h"
#include "frame_layer.h"
#include "frame_sample.h"
#include "navigation.h"
#include "render_disk.h"
#include "render_spheroid.h"

namespace
{

frame frame_of(const spheroid::frame& f)
{
    frame out;
    out.width = f.width;
    out.height = f.height;
    out.depth = 16;
    const std::vector<uint16_t> q = spheroid::quantise16(f);
    out.rgb.assign(q.begin(), q.end());
    return out;
}

struct carry_case {
    const char* planet;
    double b0, cm_out, cm_in, pa, sun_lat, sun_lon_from_cm;
    double ra;
};

TEST(DerotateLayer, TheLeanCarryIsTheDiskRenderersPicture)
{
    const carry_case cases[] = {
        {"jupiter", -3, 120, 114, 12, -2, 0.5, 70},
        {"mars", 20, 300, 292, -30, 15, 40, 60},  // a phase: the night side stays empty
        {"saturn", -22, 40, 37, 5, -20, 8, 40},   // the rings and their shadow stay empty
    };
    for (const carry_case& c : cases) {
        SCOPED_TRACE(c.planet);
        // The frame: the planet at cm_in on a disk a little off the output's.
        spheroid::scene s;
        s.geo.width = 200;
        s.geo.height = 170;
        s.geo.x = 103.25;
        s.geo.y = 82.5;
        s.geo.ra = c.ra;
        s.geo.body = *spheroid::planet_radii(c.planet);
        s.geo.b0_deg = c.b0;
        s.geo.cm_deg = c.cm_in;
        s.geo.pa_deg = c.pa;
        s.geo.sun_at_earth = false;
        s.geo.ds_deg = c.sun_lat;
        s.geo.sun_lon_deg = std::fmod(c.cm_in + c.sun_lon_from_cm + 360, 360);
        s.geo.rings = std::string(c.planet) == "saturn";
        s.tex.kind = spheroid::texture_kind::banded;
        s.supersample = 1;
        const frame pixels = frame_of(spheroid::render_frame(s));

        observation in;
        in.planet = c.planet;
        in.cm = c.cm_in;
        in.b0 = c.b0;
        in.pa = c.pa;
        in.sun = sun_point{c.sun_lat, s.geo.sun_lon_deg};
        const frame_disk in_disk{s.geo.x, s.geo.y, s.geo.ra,
                                 spheroid::apparent_polar_radius(s.geo)};
        const frame_navigation in_nav =
            make_navigation(in_disk, in, planet_body(c.planet, in_disk, c.b0));
        observation at = in;
        at.cm = c.cm_out;
        at.sun->lon = std::fmod(c.cm_out + c.sun_lon_from_cm + 360, 360);
        output_disk out;
        out.width = 190;
        out.height = 160;
        const frame_disk out_disk{96.5, 79.75, c.ra, in_disk.rp};
        out.nav = make_navigation(out_disk, at, planet_body(c.planet, out_disk, c.b0));

        raster_vector<uint8_t> open;
        open_surface_mask(out, open, 3);
        carried_layer carried;
        carry_frame(out, open.data(), {pixels, in_nav, {}}, carried, 3);
        const map_raster& layer = carried.pixels;

        // The renderer, its source the frame at the same body point.
        disk_render r;
        r.nav = out.nav;
        r.width = out.width;
        r.height = out.height;
        r.night_black = false;
        r.samples_across = 1;
        r.threads = 2;
        const frame_navigation& on = out.nav;
        std::vector<uint16_t> rgba;
        render_disk(
            r,
            [&](const surface_point& p, double rgb[3]) {
                if (!(p.mu0 > 0)) return false;
                frame_view o, v;
                double normal[3] = {p.p[0], p.p[1], p.p[2] / (on.q * on.q)};
                const double len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] +
                                             normal[2] * normal[2]);
                for (double& n : normal) n /= len;
                view_body_point(on, p.p, normal, o);
                if (on.body.ring_outer > 0 && rings_near(on, p.p, o.x, o.y)) return false;
                view_body_point(in_nav, p.p, normal, v);
                if (!(v.mu > 0) || !(v.mu0 > 0)) return false;
                if (in_nav.body.ring_outer > 0 && rings_near(in_nav, p.p, v.x, v.y)) return false;
                return frame_bilinear_exact(pixels, v.x, v.y, rgb);
            },
            rgba);

        size_t filled = 0, differ = 0, empty = 0;
        for (size_t k = 0; k < layer.data.size(); k++) {
            // Limb pixels whose centre is off the disk are the renderer's
            // alone (the point inside the outline): the carry leaves them.
            const bool rendered = rgba[4 * k + 3] > 0 && open[k];
            if (layer.data[k] != rendered) differ++;
            // The frame's own emission cosine where it gives a sample, 0 elsewhere.
            if ((carried.mu[k] > 0) != (layer.data[k] != 0) || !(carried.mu[k] <= 1)) differ++;
            if (!layer.data[k]) {
                empty += open[k] == 0;
                continue;
            }
            filled++;
            for (int ch = 0; ch < 3; ch++) differ += layer.rgb16[3 * k + ch] != rgba[4 * k + ch];
        }
        EXPECT_EQ(differ, 0u);
        EXPECT_GT(static_cast<double>(filled), 0.1 * 3.14159 * c.ra * c.ra);
        EXPECT_GT(empty, 0u);
    }
}

}  // namespace
