#include "project_body_map.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "frame_samplers.h"
#include "orthographic.h"
#include "parallel_rows.h"

namespace
{

constexpr double deg = std::numbers::pi / 180;

// The surface point of one map pixel: its body point and normal.
struct map_point {
    double p[3], normal[3];
};

// The planetographic latitude of a map row's latitude (degrees).
double graphic_of(const body_map_setup& s, double lat)
{
    if (s.latitude != latitude_kind::centric) return lat;
    return graphic_from_centric(lat * deg, 1 - s.nav.q) / deg;
}

// Whether the classic maps' limits pass the point: clear of the outline by
// the limb cutoff along both disk axes, within DELTA of the disk centre (the
// equatorial map bounds both angular distances, the polar map the distance).
struct limits {
    bool equatorial;
    double range;  // equatorial: sin(DELTA) less the margin
    double delta;  // radians
    bool pass(double x3, double y3) const
    {
        if (!(std::fabs(x3) < limb_cutoff && std::fabs(y3) < limb_cutoff)) return false;
        if (equatorial) {
            if (!(std::fabs(y3) <= range)) return false;
            return std::fabs(x3) / std::sqrt(1 - y3 * y3) <= range;
        }
        return std::asin(std::sqrt(x3 * x3 + y3 * y3)) < delta;
    }
};

// The frame at full precision, each channel times its factor, rounded to
// the map's depth and clamped.
template <int Depth>
struct law_sampler {
    const frame& f;
    static constexpr uint16_t full = Depth == 16 ? 65535 : 255;
    static constexpr bool per_channel = true;
    template <class Sample>
    bool operator()(double x, double y, const double factor[3], Sample* out) const
    {
        uint16_t s[3];
        if (!frame_bilinear(f, x, y, s)) return false;
        for (int k = 0; k < 3; k++) {
            const double v = s[k] * factor[k] * (full / 65535.0) + 0.5;
            out[k] = v >= full ? static_cast<Sample>(full) : static_cast<Sample>(v);
        }
        return true;
    }
};

template <class Sampler>
constexpr bool corrects_per_channel()
{
    if constexpr (requires { Sampler::per_channel; }) return Sampler::per_channel;
    return false;
}

template <class Sampler, class Sample>
void map_pixel(const body_map_setup& s, const limits& lim, const Sampler& sample,
               const map_point& m, Sample* px)
{
    frame_view v;
    view_body_point(s.nav, m.p, m.normal, v);
    if (!(v.mu > 0) || !(v.mu0 > 0)) return;
    if (!lim.pass(v.disk_x, v.disk_y)) return;
    if (s.nav.body.ring_outer > 0 && rings_near(s.nav, m.p, v.x, v.y)) return;
    if constexpr (corrects_per_channel<Sampler>()) {
        double factor[3];
        if (!carry_factors(s.law, v.mu, v.mu0, 1, 1, factor)) return;
        if (sample(v.x, v.y, factor, px)) px[3] = Sampler::full;
    } else {
        const double cl = (1 + s.beta) / (1 + s.beta * v.mu);
        if (sample(v.x, v.y, cl, px)) px[3] = Sampler::full;
    }
}

// Fills `map` (the grid's size, without data), handing on the rows in
// order from the top as they are final.
template <class Sampler, class Sample>
void project(const body_map_setup& s, const Sampler& sample, rgba_raster<Sample>& map, int threads,
             const finished_rows& handed)
{
    const map_grid& g = s.grid;
    const unsigned char none[3] = {0, 0, 0};
    row_frontier frontier(g.height, none);
    // Rows [first, end) filled: the pole marked where it falls in them, the
    // rows finished so far handed on.
    auto done = [&](int first, int end) {
        if (g.layout != map_layout::equatorial && s.pole_mark && g.width >= 3)
            mark_pole_rows(map, first, end);
        rows_filled(
            frontier, first, end, [](int, const row_kept&) {}, handed);
    };
    constexpr double range_margin = 0.0001;
    const limits lim{g.layout == map_layout::equatorial, std::sin(s.delta_deg * deg) - range_margin,
                     s.delta_deg * deg};
    const frame_navigation& n = s.nav;
    if (g.layout == map_layout::equatorial) {
        // A column's longitude and a row's latitude are the same along the map.
        std::vector<double> cos_l(g.width), sin_l(g.width);
        for (int j = 0; j < g.width; j++) {
            double lon, lat;
            map_to_lonlat(g, j, 0, lon, lat);
            cos_l[j] = std::cos(-lon * deg);
            sin_l[j] = std::sin(-lon * deg);
        }
        parallel_rows(g.height, default_band_rows, threads, [&](int first, int end) {
            for (int i = first; i < end; i++) {
                double lon, lat;
                map_to_lonlat(g, 0, i, lon, lat);
                const double phi = graphic_of(s, lat) * deg;
                const double beta = parametric_from_graphic(phi, 1 - n.q);
                const double cb = std::cos(beta), sb = std::sin(beta);
                const double cp = std::cos(phi), sp = std::sin(phi);
                Sample* row = map.samples.data() + static_cast<size_t>(i) * g.width * 4;
                for (int j = 0; j < g.width; j++) {
                    const map_point m = {{cb * cos_l[j], cb * sin_l[j], n.q * sb},
                                         {cp * cos_l[j], cp * sin_l[j], sp}};
                    map_pixel(s, lim, sample, m, row + static_cast<size_t>(j) * 4);
                }
            }
            done(first, end);
        });
    } else {
        parallel_rows(g.height, default_band_rows, threads, [&](int first, int end) {
            for (int i = first; i < end; i++) {
                Sample* row = map.samples.data() + static_cast<size_t>(i) * g.width * 4;
                for (int j = 0; j < g.width; j++) {
                    double lon, lat;
                    if (!map_to_lonlat(g, j, i, lon, lat)) continue;
                    map_point m;
                    body_point(n, lon, graphic_of(s, lat), m.p, m.normal);
                    map_pixel(s, lim, sample, m, row + static_cast<size_t>(j) * 4);
                }
            }
            done(first, end);
        });
    }
}

template <class Sample, class Sampler>
rgba_raster<Sample> projected(const body_map_setup& s, const Sampler& sample, int depth,
                              int threads)
{
    rgba_raster<Sample> map;
    if (make_rgba_raster(s.grid.width, s.grid.height, depth, map))
        project(s, sample, map, threads, {});
    return map;
}

}  // namespace

rgba_map project_body16(const body_map_setup& s, const frame& f, int threads)
{
    return projected<uint16_t>(s, sampler16{f}, 16, threads);
}

rgba8_map project_body8(const body_map_setup& s, const rgb_image& img, int threads)
{
    return projected<uint8_t>(s, sampler8{img}, 8, threads);
}

void project_body(const body_map_setup& s, const frame& f, rgba_map& map, int threads,
                  const finished_rows& handed)
{
    if (s.law.kind == law_kind::minnaert)
        project(s, law_sampler<16>{f}, map, threads, handed);
    else
        project(s, sampler16{f}, map, threads, handed);
}

void project_body(const body_map_setup& s, const rgb_image& img, rgba8_map& map, int threads,
                  const finished_rows& handed)
{
    project(s, sampler8{img}, map, threads, handed);
}

void project_body(const body_map_setup& s, const frame& f, rgba8_map& map, int threads,
                  const finished_rows& handed)
{
    project(s, law_sampler<8>{f}, map, threads, handed);
}
