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

// What a photometry scene varies.
struct photometry_view {
    std::string planet;
    double k[3];  // Minnaert's exponent per channel
    double phase, b0, cm, pa, blur, noise, radius;
};

// A planet drawn for the photometry's fits: the frame 2.6 radii wide (5 with
// Saturn's rings) and 2.6 high, plus 40 px, the disk 0.3 px right of and
// 0.2 px above its middle, lit at the phase (light_at_phase), Minnaert's law
// at albedo 0.9, the seeing's blur and noise.
inline spheroid::scene photometry_scene(const photometry_view& v, const spheroid::texture& texture)
{
    spheroid::scene s;
    const double across = v.planet == "saturn" ? 5.0 : 2.6;
    s.geo.width = static_cast<int>(across * v.radius) + 40;
    s.geo.height = static_cast<int>(2.6 * v.radius) + 40;
    s.geo.x = (s.geo.width - 1) / 2.0 + 0.3;
    s.geo.y = (s.geo.height - 1) / 2.0 - 0.2;
    s.geo.ra = v.radius;
    s.geo.body = *spheroid::planet_radii(v.planet);
    s.geo.b0_deg = v.b0;
    s.geo.cm_deg = v.cm;
    s.geo.pa_deg = v.pa;
    s.geo.rings = v.planet == "saturn";
    light_at_phase(s, v.phase);
    s.tex = texture;
    s.phot.kind = spheroid::law::minnaert;
    for (int i = 0; i < 3; i++) s.phot.k[i] = v.k[i];
    s.phot.albedo = 0.9;
    s.blur_sigma = v.blur;
    s.noise_sigma = v.noise;
    return s;
}
