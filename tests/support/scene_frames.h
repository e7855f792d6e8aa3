// Rendered test scenes of the true spheroid as the library receives them:
// the frame at full precision, and the navigation of its true geometry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"
#include "navigation.h"
#include "observation.h"
#include "render_spheroid.h"

// The scene's frame quantised at 8 or 16 bits, in the library's samples (an
// 8-bit value v as v * 257).
inline frame library_frame(const spheroid::frame& f, int depth)
{
    frame out;
    out.width = f.width;
    out.height = f.height;
    out.depth = depth;
    if (depth == 16) {
        const std::vector<std::uint16_t> q = spheroid::quantise16(f);
        out.rgb.assign(q.begin(), q.end());
    } else {
        const std::vector<std::uint8_t> q = spheroid::quantise8(f);
        out.rgb.resize(q.size());
        for (size_t i = 0; i < q.size(); i++) out.rgb[i] = static_cast<uint16_t>(q[i] * 257);
    }
    return out;
}

// A sky level over the whole frame, the planet too: the camera's offset and
// the sky's own light lie on both. (The renderer's sky is drawn only where
// neither the globe nor a ring is.)
inline void add_sky(spheroid::frame& f, double level)
{
    for (double& v : f.rgb) v += level;
}

// The observation the scene was drawn with: CM, B0, pa and the Sun.
inline observation scene_observation(const spheroid::scene& s, const std::string& planet)
{
    observation o;
    o.planet = planet;
    o.cm = s.geo.cm_deg;
    o.b0 = s.geo.b0_deg;
    o.pa = s.geo.pa_deg;
    o.sun = s.geo.sun_at_earth ? sun_point{-s.geo.b0_deg, s.geo.cm_deg}
                               : sun_point{s.geo.ds_deg, s.geo.sun_lon_deg};
    return o;
}

// The true disk on the frame (as the sky shows it).
inline frame_disk scene_disk(const spheroid::scene& s)
{
    return {s.geo.x, s.geo.y, s.geo.ra, spheroid::apparent_polar_radius(s.geo)};
}

// The navigation of the scene's true geometry on the planet's body model.
inline frame_navigation scene_navigation(const spheroid::scene& s, const std::string& planet)
{
    const frame_disk d = scene_disk(s);
    return make_navigation(d, scene_observation(s, planet), planet_body(planet, d, s.geo.b0_deg));
}

// A sun at phase angle `phase` (degrees) towards the east limb, at the
// sub-Earth latitude.
inline void light_at_phase(spheroid::scene& s, double phase)
{
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = -s.geo.b0_deg;
    s.geo.sun_lon_deg = std::fmod(s.geo.cm_deg - phase + 360, 360.0);
}
