// Threshold, largest bright region and its rough circle on a thinned grid.
#include "coarse_disk.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame_luminance.h"

namespace
{

struct grid {
    int step = 1, w = 0, h = 0;
    std::vector<double> v;  // brightness above the sky
};

// The spacing of a grid of about `cells` points over the frame.
int grid_step_for(const frame& f, double cells)
{
    const double pixels = static_cast<double>(f.width) * f.height;
    return std::max(1, static_cast<int>(std::sqrt(pixels / cells)));
}

grid thinned_grid(const frame& f, const sky_model& sky, int step)
{
    grid g;
    g.step = step;
    g.w = (f.width + g.step - 1) / g.step;
    g.h = (f.height + g.step - 1) / g.step;
    g.v.resize(static_cast<std::size_t>(g.w) * g.h);
    for (int j = 0; j < g.h; ++j)
        for (int i = 0; i < g.w; ++i) {
            const int x = i * g.step, y = j * g.step;
            g.v[static_cast<std::size_t>(j) * g.w + i] = luminance_at(f, x, y) - sky_at(sky, x, y);
        }
    return g;
}

// Otsu's threshold over a 1024-bin histogram of the values.
double otsu_threshold(const std::vector<double>& v)
{
    const auto [lo_it, hi_it] = std::minmax_element(v.begin(), v.end());
    const double lo = *lo_it, hi = *hi_it;
    if (!(hi > lo)) return hi;
    constexpr int bins = 1024;
    std::vector<double> hist(bins, 0.0);
    const double scale = (bins - 1) / (hi - lo);
    for (double x : v) hist[static_cast<int>((x - lo) * scale)] += 1;
    double total = 0, total_sum = 0;
    for (int b = 0; b < bins; ++b) {
        total += hist[b];
        total_sum += hist[b] * b;
    }
    double w0 = 0, sum0 = 0, best = -1;
    int best_bin = 0;
    for (int b = 0; b < bins - 1; ++b) {
        w0 += hist[b];
        sum0 += hist[b] * b;
        const double w1 = total - w0;
        if (w0 == 0 || w1 == 0) continue;
        const double m0 = sum0 / w0, m1 = (total_sum - sum0) / w1;
        const double between = w0 * w1 * (m0 - m1) * (m0 - m1);
        if (between > best) {
            best = between;
            best_bin = b;
        }
    }
    return lo + (best_bin + 1) / scale;
}

double median_above(const std::vector<double>& v, double t)
{
    std::vector<double> a;
    for (double x : v)
        if (x > t) a.push_back(x);
    if (a.empty()) return 0;
    const std::size_t k = a.size() / 2;
    std::nth_element(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(k), a.end());
    return a[k];
}

// Marks the largest 4-connected region of bright cells; returns its size.
int largest_region(const grid& g, const std::vector<char>& bright, std::vector<char>& region)
{
    const std::size_t n = bright.size();
    std::vector<int> label(n, -1);
    std::vector<std::size_t> stack;
    int best_label = -1, best_size = 0, next_label = 0;
    for (std::size_t start = 0; start < n; ++start) {
        if (!bright[start] || label[start] >= 0) continue;
        int size = 0;
        stack.push_back(start);
        label[start] = next_label;
        while (!stack.empty()) {
            const std::size_t c = stack.back();
            stack.pop_back();
            ++size;
            const int i = static_cast<int>(c % g.w), j = static_cast<int>(c / g.w);
            const std::size_t nb[4] = {c - 1, c + 1, c - g.w, c + g.w};
            const bool ok[4] = {i > 0, i<g.w - 1, j> 0, j < g.h - 1};
            for (int k = 0; k < 4; ++k)
                if (ok[k] && bright[nb[k]] && label[nb[k]] < 0) {
                    label[nb[k]] = next_label;
                    stack.push_back(nb[k]);
                }
        }
        if (size > best_size) {
            best_size = size;
            best_label = next_label;
        }
        ++next_label;
    }
    region.assign(n, 0);
    for (std::size_t c = 0; c < n; ++c) region[c] = label[c] == best_label && best_label >= 0;
    return best_size;
}

// Cells of the region with a neighbour outside it, away from the frame's edge, in pixels.
std::vector<point2> outline_cells(const grid& g, const std::vector<char>& region, bool& border)
{
    std::vector<point2> out;
    border = false;
    for (int j = 0; j < g.h; ++j)
        for (int i = 0; i < g.w; ++i) {
            const std::size_t c = static_cast<std::size_t>(j) * g.w + i;
            if (!region[c]) continue;
            if (i == 0 || j == 0 || i == g.w - 1 || j == g.h - 1) {
                border = true;
                continue;
            }
            if (region[c - 1] && region[c + 1] && region[c - g.w] && region[c + g.w]) continue;
            out.push_back({static_cast<double>(i * g.step), static_cast<double>(j * g.step)});
        }
    return out;
}

// Whether all but one in a hundred of the outline's cells lie inside the circle or within 1.5
// `tol` of it (an oblate planet's outline bulges out of its circle by less; a moon or a noisy
// cell beside the limb leaves a few out).
bool encloses(const ellipse& c, const std::vector<point2>& cells, double tol)
{
    std::size_t outside = 0;
    for (const point2& p : cells) outside += radial_residual(c, p) > 1.5 * tol;
    return outside <= cells.size() / 100;
}

// The rough circle on a grid of `step` px; `size` the bright region's cells.
coarse_status coarse_on_grid(const frame& f, const sky_model& sky, double ithr, int step,
                             coarse_disk& out, int& size)
{
    size = 0;
    const grid g = thinned_grid(f, sky, step);
    out.grid_step = g.step;
    std::vector<char> bright(g.v.size());
    if (ithr >= 0) {
        for (std::size_t c = 0; c < g.v.size(); ++c) {
            const int i = static_cast<int>(c % g.w), j = static_cast<int>(c / g.w);
            bright[c] = g.v[c] + sky_at(sky, i * g.step, j * g.step) > ithr;
        }
        out.threshold = ithr - sky.level;
        std::vector<double> on;
        for (std::size_t c = 0; c < g.v.size(); ++c)
            if (bright[c]) on.push_back(g.v[c]);
        out.disk_level = median_above(on, -INFINITY);
    } else {
        const double split = otsu_threshold(g.v);
        out.disk_level = median_above(g.v, split);
        out.threshold = 0.5 * out.disk_level;
        for (std::size_t c = 0; c < g.v.size(); ++c) bright[c] = g.v[c] > out.threshold;
    }
    // A planet stands well clear of the sky's noise.
    if (!(out.disk_level > std::max(8.0 * sky.noise, 3.0 * 257))) return coarse_status::no_disk;

    std::vector<char> region;
    size = largest_region(g, bright, region);
    if (size < 12 || size > 0.97 * static_cast<double>(g.v.size())) return coarse_status::no_disk;
    const std::vector<point2> cells = outline_cells(g, region, out.touches_border);
    if (cells.size() < 8) return coarse_status::no_outline;

    // Equal-area radius as a scale for the search tolerance.
    const double r_area = g.step * std::sqrt(size / 3.141592653589793);
    const double tol = std::max(2.0 * g.step + 1.5, 0.04 * r_area);
    if (!consensus_circle(cells, tol, 8, out.circle)) return coarse_status::no_outline;
    // The limb encloses all the lit region: a circle through a terminator (all but straight
    // near half phase, or a soft one that the threshold follows) leaves part of the region
    // outside. Its cells are set aside and the rest searched again; a circle that encloses
    // the region and lies well away from the first replaces it. (A region the frame's border
    // cuts is left as it is: of a large oblate disk, the part in the frame bulges out of the
    // circle through it by more.)
    std::vector<point2> rest = cells;
    ellipse c = out.circle;
    for (int attempt = 0; attempt < 3 && !out.touches_border && !encloses(c, cells, tol);
         ++attempt) {
        std::erase_if(rest,
                      [&](const point2& p) { return std::fabs(radial_residual(c, p)) <= tol; });
        if (rest.size() < 8 || !consensus_circle(rest, tol, 8, c)) break;
        const double moved = std::hypot(c.x - out.circle.x, c.y - out.circle.y);
        if (encloses(c, cells, tol) && moved + std::fabs(c.ra - out.circle.ra) > tol)
            out.circle = c;
    }
    return coarse_status::ok;
}

}  // namespace

coarse_status find_coarse_disk(const frame& f, const sky_model& sky, double ithr, coarse_disk& out)
{
    // A look at a few of the frame's pixels finds a disk that spans many of them; a small disk
    // in a large frame (or none) is looked for again on the finer grid, as are failures.
    constexpr double quick_cells = 62500, fine_cells = 250000, enough_region = 1000;
    const int quick = grid_step_for(f, quick_cells), fine = grid_step_for(f, fine_cells);
    int size = 0;
    if (quick > fine) {
        const coarse_status s = coarse_on_grid(f, sky, ithr, quick, out, size);
        if (s == coarse_status::ok && size >= enough_region) return s;
        out = {};
    }
    return coarse_on_grid(f, sky, ithr, fine, out, size);
}
