#include "sample_map.h"

#include <cmath>

namespace
{

// The running bilinear sum over the neighbours that hold data.
struct blend_sum {
    double rgb[3] = {0, 0, 0};
    double weight = 0;
};

bool has_data(const map_raster& m, int col, int row)
{
    return m.data[static_cast<size_t>(row) * m.width + col] != 0;
}

void add_pixel(const map_raster& m, int col, int row, double w, blend_sum& s)
{
    if (!(w > 0) || !has_data(m, col, row)) return;
    const size_t k = (static_cast<size_t>(row) * m.width + col) * 3;
    for (int c = 0; c < 3; c++) s.rgb[c] += w * m.sample(k + c);
    s.weight += w;
}

bool finish(const blend_sum& s, bool data, double rgb[3])
{
    if (!data || !(s.weight > 0)) return false;
    for (int c = 0; c < 3; c++) rgb[c] = s.rgb[c] / s.weight;
    return true;
}

// One row of an equatorial map at column position x (0 <= x < W), the
// columns wrapping around; `scale` weights the pair. Returns whether the
// nearer column holds data.
bool add_row(const map_raster& m, int row, double x, double scale, blend_sum& s)
{
    int x0 = static_cast<int>(std::floor(x));
    if (x0 >= m.width) x0 -= m.width;
    if (x0 < 0) x0 += m.width;
    const double fx = x - std::floor(x);
    const int x1 = x0 + 1 == m.width ? 0 : x0 + 1;
    add_pixel(m, x0, row, scale * (1 - fx), s);
    add_pixel(m, x1, row, scale * fx, s);
    return has_data(m, fx > 0.5 ? x1 : x0, row);
}

// The four pixels around (x, y) of an equatorial map, rows y0 and y1 (the
// same row when y lies on the last one), the columns wrapping around.
template <class Sample>
bool sample_between_rows(const map_raster& m, const Sample* rgb_samples, double x, int y0,
                         double fy, double rgb[3])
{
    const int w = m.width;
    int x0 = static_cast<int>(x);  // x >= 0
    if (x0 >= w) x0 -= w;
    const double fx = x - static_cast<int>(x);
    const int x1 = x0 + 1 == w ? 0 : x0 + 1;
    const int y1 = y0 + 1 < m.height ? y0 + 1 : y0;
    const size_t row0 = static_cast<size_t>(y0) * w, row1 = static_cast<size_t>(y1) * w;
    const size_t at[4] = {row0 + x0, row0 + x1, row1 + x0, row1 + x1};
    const double weight[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const int nearest = (fy > 0.5 ? 2 : 0) + (fx > 0.5 ? 1 : 0);
    if (m.data[at[nearest]] == 0) return false;
    double sum[3] = {0, 0, 0}, total = 0;
    for (int k = 0; k < 4; k++) {
        if (!(weight[k] > 0) || m.data[at[k]] == 0) continue;
        const Sample* p = rgb_samples + at[k] * 3;
        for (int c = 0; c < 3; c++) sum[c] += weight[k] * p[c];
        total += weight[k];
    }
    // 8-bit samples on 0...65535.
    const double scale = sizeof(Sample) == 1 ? 257 / total : 1 / total;
    for (int c = 0; c < 3; c++) rgb[c] = sum[c] * scale;
    return true;
}

bool sample_equatorial(const map_reader& r, double lon, double lat, double rgb[3])
{
    const map_raster& m = *r.pixels;
    double x, y;
    lonlat_to_map(r.grid, lon, lat, x, y);
    // Between the polemost row and the pole: towards the pole's mean.
    const int pole = lat > r.lat_first ? 0 : lat < r.lat_last ? 1 : -1;
    if (pole >= 0) {
        blend_sum s;
        const double edge = pole == 0 ? r.lat_first : r.lat_last;
        const double t = (lat - edge) / ((pole == 0 ? 90 : -90) - edge);
        const bool row_data = add_row(m, pole == 0 ? 0 : m.height - 1, x, 1 - t, s);
        if (r.pole_data[pole]) {
            for (int c = 0; c < 3; c++) s.rgb[c] += t * r.pole_rgb[pole][c];
            s.weight += t;
        }
        return finish(s, t > 0.5 ? r.pole_data[pole] : row_data, rgb);
    }
    int y0 = static_cast<int>(std::floor(y));
    if (y0 < 0) y0 = 0;
    if (y0 > m.height - 1) y0 = m.height - 1;
    double fy = y - y0;
    if (fy < 0 || y0 == m.height - 1) fy = 0;
    return m.depth == 16 ? sample_between_rows(m, m.rgb16.data(), x, y0, fy, rgb)
                         : sample_between_rows(m, m.rgb8.data(), x, y0, fy, rgb);
}

bool sample_polar(const map_reader& r, double lon, double lat, double rgb[3])
{
    const map_raster& m = *r.pixels;
    double x, y;
    if (!lonlat_to_map(r.grid, lon, lat, x, y)) return false;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    blend_sum s;
    for (int j = 0; j < 2; j++) {
        const int row = y0 + j;
        if (row < 0 || row >= m.height) continue;
        for (int i = 0; i < 2; i++) {
            const int col = x0 + i;
            if (col < 0 || col >= m.width) continue;
            add_pixel(m, col, row, (i ? fx : 1 - fx) * (j ? fy : 1 - fy), s);
        }
    }
    int nx = fx > 0.5 ? x0 + 1 : x0, ny = fy > 0.5 ? y0 + 1 : y0;
    nx = nx < 0 ? 0 : nx >= m.width ? m.width - 1 : nx;
    ny = ny < 0 ? 0 : ny >= m.height ? m.height - 1 : ny;
    return finish(s, has_data(m, nx, ny), rgb);
}

// The mean colour of a row's pixels with data; false when it has none.
bool row_mean(const map_raster& m, int row, double rgb[3])
{
    blend_sum s;
    for (int col = 0; col < m.width; col++) add_pixel(m, col, row, 1, s);
    return finish(s, true, rgb);
}

}  // namespace

map_reader make_map_reader(const map_raster& pixels, const map_grid& grid)
{
    map_reader r;
    r.pixels = &pixels;
    r.grid = grid;
    if (grid.layout != map_layout::equatorial) return r;
    double lon;
    map_to_lonlat(grid, 0, 0, lon, r.lat_first);
    map_to_lonlat(grid, 0, grid.height - 1, lon, r.lat_last);
    if (r.lat_first < 90) r.pole_data[0] = row_mean(pixels, 0, r.pole_rgb[0]);
    if (r.lat_last > -90) r.pole_data[1] = row_mean(pixels, pixels.height - 1, r.pole_rgb[1]);
    return r;
}

bool sample_map(const map_reader& r, double lon, double lat, double rgb[3])
{
    if (r.grid.layout == map_layout::equatorial) return sample_equatorial(r, lon, lat, rgb);
    return sample_polar(r, lon, lat, rgb);
}
