#include "frame_layer.h"

#include <cmath>

#include "frame_sample.h"
#include "parallel_rows.h"

namespace
{

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The frame's sample of the body point p (unit normal `normal`), carried to
// the output's cosines, and the frame's emission cosine there; false where
// the frame shows no open, lit surface there.
bool sample_frame(const frame_source& src, const double p[3], const double normal[3], double mu_out,
                  double mu0_out, double rgb[3], double& mu)
{
    const frame_navigation& n = src.nav;
    frame_view v;
    view_body_point(n, p, normal, v);
    if (!(v.mu > 0) || !(v.mu0 > 0)) return false;
    if (n.body.ring_outer > 0 && rings_near(n, p, v.x, v.y)) return false;
    double f[3] = {1, 1, 1};
    if (src.law.kind != law_kind::none && !carry_factors(src.law, v.mu, v.mu0, mu_out, mu0_out, f))
        return false;
    if (!frame_bilinear_exact(src.pixels, v.x, v.y, rgb)) return false;
    for (int c = 0; c < 3; c++) rgb[c] *= f[c];
    mu = v.mu;
    return true;
}

uint16_t to_sample(double v)
{
    const double r = std::floor(v + 0.5);
    return static_cast<uint16_t>(r < 0 ? 0 : r > 65535 ? 65535 : r);
}

}  // namespace

void open_surface_mask(const output_disk& out, raster_vector<uint8_t>& open, int threads)
{
    const size_t w = static_cast<size_t>(out.width);
    open.resize(w * static_cast<size_t>(out.height));
    const frame_navigation& n = out.nav;
    parallel_rows(out.height, default_band_rows, threads, [&](int first, int end) {
        for (int i = first; i < end; i++) {
            uint8_t* row = open.data() + static_cast<size_t>(i) * w;
            for (int j = 0; j < out.width; j++) {
                double p[3], normal[3];
                bool ok = frame_to_body(n, j, i, p, normal);
                ok = ok && (!n.sun_known || dot(normal, n.sun) > 0);
                ok = ok && !(n.body.ring_outer > 0 && rings_near(n, p, j, i));
                row[j] = ok;
            }
        }
    });
}

void carry_frame(const output_disk& out, const uint8_t* open, const frame_source& src,
                 carried_layer& carried, int threads)
{
    const size_t w = static_cast<size_t>(out.width);
    const size_t pixels = w * static_cast<size_t>(out.height);
    map_raster& layer = carried.pixels;
    carried.mu.resize(pixels);
    layer.width = out.width;
    layer.height = out.height;
    layer.depth = 16;
    layer.rgb8.clear();
    layer.rgb16.resize(3 * pixels);
    layer.data.resize(pixels);
    const frame_navigation& n = out.nav;
    parallel_rows(out.height, default_band_rows, threads, [&](int first, int end) {
        for (size_t k = first * w; k < end * w; k++) {
            uint16_t* px = &layer.rgb16[3 * k];
            px[0] = px[1] = px[2] = 0;
            layer.data[k] = 0;
            carried.mu[k] = 0;
            if (!open[k]) continue;
            const double x = static_cast<double>(k % w), y = static_cast<double>(k / w);
            double p[3], normal[3], rgb[3];
            if (!frame_to_body(n, x, y, p, normal)) continue;
            const double mu_out = dot(normal, n.ez);
            const double mu0_out = n.sun_known ? dot(normal, n.sun) : 1;
            double mu = 0;
            if (!sample_frame(src, p, normal, mu_out, mu0_out, rgb, mu)) continue;
            for (int c = 0; c < 3; c++) px[c] = to_sample(rgb[c]);
            layer.data[k] = 1;
            carried.mu[k] = static_cast<float>(mu);
        }
    });
}

layer_geometry carried_cosines(const carried_layer& layer)
{
    const int w = layer.pixels.width;
    return {w, layer.pixels.height, false, [&layer, w](int row, double* mu) {
                const float* from = layer.mu.data() + static_cast<size_t>(row) * w;
                for (int j = 0; j < w; j++) mu[j] = from[j];
            }};
}
