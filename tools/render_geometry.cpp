// Where a point of the planet appears on the image, and back.
#include <cmath>

#include "render.h"

namespace render
{

scene_trig make_scene_trig(const disk_scene& scene)
{
    const double pa = scene.posangle_deg * deg;
    const double cm = scene.cm_deg * deg;
    const double b0 = scene.b0_deg * deg;
    const double phase = scene.phase_deg * deg;
    scene_trig v{};
    v.xc = scene.xc;
    v.yc = scene.yc;
    v.ra = scene.ra;
    v.rp = scene.rp;
    v.cos_pa = std::cos(pa);
    v.sin_pa = std::sin(pa);
    v.cm_deg = scene.cm_deg;
    v.cos_cm = std::cos(cm);
    v.sin_cm = std::sin(cm);
    v.cos_b0 = std::cos(b0);
    v.sin_b0 = std::sin(b0);
    v.sun_x = std::sin(phase);
    v.sun_y = 0.0;
    v.sun_z = std::cos(phase);
    v.beta = scene.beta;
    v.minnaert_k = scene.minnaert_k;
    if (scene.sun_at_point) {
        const view_point sun = view_from_surface(scene.sun_lat_deg, scene.sun_west_lon_deg, v);
        v.sun_x = sun.x3;
        v.sun_y = sun.y3;
        v.sun_z = sun.z3;
    }
    return v;
}

view_point view_from_surface(double lat_deg, double west_lon_deg, const scene_trig& v)
{
    const double bm = lat_deg * deg;
    const double dl3 = (v.cm_deg - west_lon_deg) * deg;
    const double cos_bm = std::cos(bm);
    const double sin_bm = std::sin(bm);
    view_point p;
    p.x3 = cos_bm * std::sin(dl3);
    p.y3 = v.cos_b0 * sin_bm + v.sin_b0 * cos_bm * std::cos(dl3);
    p.z3 = v.cos_b0 * cos_bm * std::cos(dl3) - v.sin_b0 * sin_bm;
    return p;
}

surface_point surface_from_view(const view_point& p, const scene_trig& v)
{
    const double sin_bm = v.cos_b0 * p.y3 - v.sin_b0 * p.z3;
    const double toward_cm = v.sin_b0 * p.y3 + v.cos_b0 * p.z3;  // cos(bm) * cos(dl3)
    surface_point s;
    s.lat_deg = std::atan2(sin_bm, std::sqrt(p.x3 * p.x3 + toward_cm * toward_cm)) / deg;
    double lon = std::fmod(v.cm_deg - std::atan2(p.x3, toward_cm) / deg, 360.0);
    if (lon < 0.0) lon += 360.0;
    if (lon >= 360.0 || lon == 0.0) lon = 0.0;  // also turns -0 into 0
    s.west_lon_deg = lon;
    return s;
}

image_point image_from_view(const view_point& p, const scene_trig& v)
{
    const double x4 = v.ra * p.x3;
    const double y4 = v.rp * p.y3;
    image_point q;
    q.x = v.xc + x4 * v.cos_pa - y4 * v.sin_pa;
    q.y = v.yc - x4 * v.sin_pa - y4 * v.cos_pa;
    return q;
}

bool view_from_image(double x, double y, const scene_trig& v, view_point& p)
{
    const double dx = x - v.xc;
    const double dy = v.yc - y;
    const double x4 = dx * v.cos_pa + dy * v.sin_pa;
    const double y4 = -dx * v.sin_pa + dy * v.cos_pa;
    p.x3 = x4 / v.ra;
    p.y3 = y4 / v.rp;
    const double r2 = p.x3 * p.x3 + p.y3 * p.y3;
    if (!(r2 < 1.0)) {
        p.z3 = 0.0;
        return false;
    }
    p.z3 = std::sqrt(1.0 - r2);
    return true;
}

bool is_lit(const view_point& p, const scene_trig& v)
{
    return p.x3 * v.sun_x + p.y3 * v.sun_y + p.z3 * v.sun_z > 0.0;
}

void planet_from_view(const view_point& p, const scene_trig& v, double planet[3])
{
    // With lon = CM - dl3: cos(bm) cos(lon) and cos(bm) sin(lon) from the
    // components along (toward_cm = cos bm cos dl3) and across (x3 = cos bm sin dl3).
    const double toward_cm = v.sin_b0 * p.y3 + v.cos_b0 * p.z3;
    planet[0] = v.cos_cm * toward_cm + v.sin_cm * p.x3;
    planet[1] = v.sin_cm * toward_cm - v.cos_cm * p.x3;
    planet[2] = v.cos_b0 * p.y3 - v.sin_b0 * p.z3;
}

limb_points disk_limb_points(const disk_scene& scene)
{
    const scene_trig v = make_scene_trig(scene);
    limb_points l;
    l.east = image_from_view({1.0, 0.0, 0.0}, v);
    l.west = image_from_view({-1.0, 0.0, 0.0}, v);
    l.north = image_from_view({0.0, 1.0, 0.0}, v);
    l.south = image_from_view({0.0, -1.0, 0.0}, v);
    return l;
}

}  // namespace render
