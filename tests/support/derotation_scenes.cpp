#include "derotation_scenes.h"

#include <cmath>
#include <cstdio>

#include "resolve_observation.h"

namespace
{

// A fixed pseudo-random sequence on -1...1 (the drift of the disks).
struct wander {
    uint64_t state;
    double next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0 * 2 - 1;
    }
};

double bilinear(const std::vector<uint16_t>& s, int width, int height, double x, double y, int c)
{
    if (!(x >= 0 && y >= 0 && x <= width - 1 && y <= height - 1)) return -1;
    const int i = std::min(static_cast<int>(x), width - 2);
    const int j = std::min(static_cast<int>(y), height - 2);
    const double fx = x - i, fy = y - j;
    auto at = [&](int a, int b) {
        return s[(static_cast<size_t>(b) * width + a) * 3 + c] / 65535.0;
    };
    return (1 - fy) * ((1 - fx) * at(i, j) + fx * at(i + 1, j)) +
           fy * ((1 - fx) * at(i, j + 1) + fx * at(i + 1, j + 1));
}

}  // namespace

bool ephemeris_view(const std::string& planet, const std::string& system,
                    const std::string& time_utc, spheroid::view& v)
{
    observation_request r;
    r.planet = planet;
    r.system = system;
    r.time = time_utc;
    observation o;
    std::string message;
    if (!resolve_observation(r, frame_clock{}, o, message) || !o.sun) return false;
    const auto radii = spheroid::planet_radii(planet);
    if (!radii) return false;
    v.body = *radii;
    v.cm_deg = o.cm;
    v.b0_deg = o.b0;
    v.pa_deg = o.pa;
    v.sun_at_earth = false;
    v.ds_deg = o.sun->lat;
    v.sun_lon_deg = o.sun->lon;
    return true;
}

std::vector<sequence_frame> render_sequence(const sequence_spec& plan, const std::string& dir,
                                            std::string& problem)
{
    std::vector<sequence_frame> frames;
    wander w{plan.seed * 2654435761ULL + 1};
    for (int k = 0; k < plan.count; k++) {
        sequence_frame f;
        // Frames evenly over the span, each at a whole tenth of a minute.
        const double step = plan.count > 1 ? plan.minutes * 60 / (plan.count - 1) : 0;
        f.time = spheroid::add_seconds(plan.start, std::round(k * step / 6) * 6);
        f.time_utc = spheroid::iso_text(f.time);
        spheroid::scene& s = f.scene;
        s.geo.width = plan.width;
        s.geo.height = plan.height;
        s.geo.x = (plan.width - 1) / 2.0 + plan.drift * w.next();
        s.geo.y = (plan.height - 1) / 2.0 + plan.drift * w.next();
        s.geo.ra = plan.ra;
        s.geo.rings = plan.rings;
        if (!ephemeris_view(plan.planet, plan.system, f.time_utc, s.geo)) {
            problem = "no ephemeris for " + plan.planet + " at " + f.time_utc;
            return {};
        }
        s.tex = plan.tex;
        s.phot = plan.phot;
        s.supersample = plan.supersample;
        s.blur_sigma = plan.blur;
        s.noise_sigma = plan.noise;
        s.noise_seed = plan.seed * 1000 + k + 1;
        const spheroid::frame image = spheroid::render_frame(s);
        if (image.width == 0) {
            problem = "scene not rendered: " + spheroid::scene_problem(s);
            return {};
        }
        char name[32];
        std::snprintf(name, sizeof name, "_%02d", k + 1);
        f.path = dir + "/" + spheroid::time_stamp(f.time) + name + plan.extension;
        spheroid::file_options o;
        o.grey = plan.grey;
        problem = spheroid::write_frame(f.path, image, o);
        if (!problem.empty()) return {};
        const std::vector<uint16_t> q = spheroid::quantise16(image, plan.grey);
        if (plan.grey < 0) {
            f.samples = q;
        } else {
            f.samples.resize(q.size() * 3);
            for (size_t p = 0; p < q.size(); p++)
                f.samples[3 * p] = f.samples[3 * p + 1] = f.samples[3 * p + 2] = q[p];
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

std::string sequence_middle(const sequence_spec& plan)
{
    return spheroid::iso_text(spheroid::add_seconds(plan.start, plan.minutes * 30));
}

bool truth_scene(const sequence_spec& plan, const sequence_frame& reference,
                 const std::string& time_utc, spheroid::scene& out)
{
    out = reference.scene;
    out.noise_sigma = 0;
    return ephemeris_view(plan.planet, plan.system, time_utc, out.geo);
}

rgb_plane ideal_derotation(const std::vector<sequence_frame>& frames, size_t reference,
                           const spheroid::scene& truth, double power, double max_emission_deg)
{
    const spheroid::geometry gt = spheroid::make_geometry(truth.geo);
    std::vector<spheroid::geometry> g;
    for (const sequence_frame& f : frames) g.push_back(spheroid::make_geometry(f.scene.geo));
    const double min_mu = std::cos(max_emission_deg * spheroid::deg);
    rgb_plane out = plane_of(truth.geo.width, truth.geo.height, frames[reference].samples);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++) {
            const spheroid::point_truth t = spheroid::truth_at(gt, x, y);
            if (t.what != spheroid::holds::globe || t.night) continue;
            double sum[3] = {0, 0, 0}, weight = 0;
            for (size_t k = 0; k < frames.size(); k++) {
                const spheroid::point_on_frame at =
                    spheroid::locate(g[k], t.s.lon_deg, t.s.lat_graphic_deg);
                if (!at.visible || !at.lit || at.ring_shadowed || !(at.mu >= min_mu)) continue;
                const spheroid::view& v = frames[k].scene.geo;
                double c[3];
                bool inside = true;
                for (int ch = 0; ch < 3; ch++) {
                    c[ch] = bilinear(frames[k].samples, v.width, v.height, at.x, at.y, ch);
                    inside = inside && c[ch] >= 0;
                }
                if (!inside) continue;
                const double w = std::pow(at.mu, power);
                for (int ch = 0; ch < 3; ch++) sum[ch] += w * c[ch];
                weight += w;
            }
            if (weight > 0)
                for (int ch = 0; ch < 3; ch++)
                    out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + ch] = sum[ch] / weight;
        }
    return out;
}

std::vector<uint8_t> compared_region(const spheroid::scene& truth, const spheroid::frame& image,
                                     double within_deg)
{
    const spheroid::geometry g = spheroid::make_geometry(truth.geo);
    const std::vector<uint8_t> ringy =
        spheroid::near_touches(image,
                               spheroid::touch_bit(spheroid::holds::ring_over_globe) |
                                   spheroid::touch_bit(spheroid::holds::ring_over_sky) |
                                   spheroid::touch_bit(spheroid::holds::globe_in_ring_shadow),
                               1);
    const double min_mu = std::cos(within_deg * spheroid::deg);
    std::vector<uint8_t> region(static_cast<size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            const size_t p = static_cast<size_t>(y) * image.width + x;
            const spheroid::point_truth t = spheroid::truth_at(g, x, y);
            region[p] =
                t.what == spheroid::holds::globe && t.s.mu >= min_mu && t.s.mu0 > 0.05 && !ringy[p];
        }
    return region;
}

rgb_plane plane_of(int width, int height, const std::vector<uint16_t>& samples)
{
    rgb_plane p;
    p.width = width;
    p.height = height;
    p.rgb.resize(samples.size());
    for (size_t k = 0; k < samples.size(); k++) p.rgb[k] = samples[k] / 65535.0;
    return p;
}

void registration_shift(const rgb_plane& a, const rgb_plane& b, const std::vector<uint8_t>& region,
                        int channel, double& dx, double& dy)
{
    constexpr int reach = 3;
    auto value = [](const rgb_plane& p, int x, int y, int c) {
        return p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + c];
    };
    double mean_a = 0, mean_b = 0;
    long n = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            if (region[static_cast<size_t>(y) * a.width + x]) {
                mean_a += value(a, x, y, channel);
                mean_b += value(b, x, y, channel);
                n++;
            }
    mean_a /= n;
    mean_b /= n;
    // Normalised cross-correlation of a with b shifted by (sx, sy).
    double ncc[2 * reach + 1][2 * reach + 1];
    for (int sy = -reach; sy <= reach; sy++)
        for (int sx = -reach; sx <= reach; sx++) {
            double ab = 0, aa = 0, bb = 0;
            for (int y = reach; y < a.height - reach; y++)
                for (int x = reach; x < a.width - reach; x++) {
                    if (!region[static_cast<size_t>(y) * a.width + x]) continue;
                    const double va = value(a, x, y, channel) - mean_a;
                    const double vb = value(b, x - sx, y - sy, channel) - mean_b;
                    ab += va * vb;
                    aa += va * va;
                    bb += vb * vb;
                }
            ncc[sy + reach][sx + reach] = ab / std::sqrt(aa * bb);
        }
    int bx = 0, by = 0;
    for (int sy = -reach + 1; sy < reach; sy++)
        for (int sx = -reach + 1; sx < reach; sx++)
            if (ncc[sy + reach][sx + reach] > ncc[by + reach][bx + reach]) {
                bx = sx;
                by = sy;
            }
    auto vertex = [](double lo, double mid, double hi) {
        const double den = lo - 2 * mid + hi;
        return den < 0 ? 0.5 * (lo - hi) / den : 0.0;
    };
    dx = bx + vertex(ncc[by + reach][bx + reach - 1], ncc[by + reach][bx + reach],
                     ncc[by + reach][bx + reach + 1]);
    dy = by + vertex(ncc[by + reach - 1][bx + reach], ncc[by + reach][bx + reach],
                     ncc[by + reach + 1][bx + reach]);
}
