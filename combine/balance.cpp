#include "balance.h"

#include <algorithm>
#include <cmath>

#include "linear_solve.h"
#include "parallel_rows.h"

void summarize_blocks(const map_raster& map, const row_weights_fn& weigh, block_summary& out,
                      int threads)
{
    out.blocks_x = map.width / block_side;
    out.blocks_y = map.height / block_side;
    out.values.assign(static_cast<size_t>(out.blocks_x) * out.blocks_y * 4, 0.0f);
    const size_t w = static_cast<size_t>(map.width);
    constexpr double area = block_side * block_side;
    // A band is one row of blocks, block_side rows of the map.
    parallel_rows(out.blocks_y, 1, threads, [&](int first, int end) {
        // The weights of one row of blocks, block_side rows of the map.
        std::vector<float> weight(w * block_side);
        for (int by = first; by < end; by++) {
            for (int y = 0; y < block_side; y++) weigh(by * block_side + y, weight.data() + y * w);
            for (int bx = 0; bx < out.blocks_x; bx++) {
                double sw = 0, sv[3] = {0, 0, 0};
                bool whole = true;
                for (int y = by * block_side; y < (by + 1) * block_side && whole; y++) {
                    for (int x = bx * block_side; x < (bx + 1) * block_side; x++) {
                        const size_t k = y * w + x;
                        const float wk = weight[(y - by * block_side) * w + x];
                        if (!(wk > 0)) {
                            whole = false;
                            break;
                        }
                        sw += wk;
                        for (int c = 0; c < 3; c++) sv[c] += map.sample(3 * k + c);
                    }
                }
                if (!whole) continue;
                float* v = &out.values[(static_cast<size_t>(by) * out.blocks_x + bx) * 4];
                v[0] = static_cast<float>(sw / area);
                for (int c = 0; c < 3; c++) v[c + 1] = static_cast<float>(sv[c] / area);
            }
        }
    });
}

balance_fit fit_gains(const std::vector<block_summary>& maps, double min_level)
{
    const size_t n = maps.size();
    balance_fit fit;
    fit.gains.assign(n, channel_gains{1.0, 1.0, 1.0});
    fit.overlap.assign(n, 0.0);
    if (n < 2) return fit;
    const size_t blocks = maps[0].values.size() / 4;

    // Normal equations of sum C_kl (a_k - a_l + log(m_k / m_l))^2 per channel:
    // the graph Laplacian of the overlap weights, and its right-hand side.
    std::vector<double> laplace[3], rhs[3];
    for (int c = 0; c < 3; c++) {
        laplace[c].assign(n * n, 0.0);
        rhs[c].assign(n, 0.0);
    }
    std::vector<size_t> present;
    for (size_t b = 0; b < blocks; b++) {
        present.clear();
        for (size_t k = 0; k < n; k++)
            if (maps[k].values[4 * b] > 0) present.push_back(k);
        for (size_t i = 0; i < present.size(); i++) {
            for (size_t j = i + 1; j < present.size(); j++) {
                const size_t k = present[i], l = present[j];
                const float* vk = &maps[k].values[4 * b];
                const float* vl = &maps[l].values[4 * b];
                const double weight = static_cast<double>(vk[0]) * vl[0];
                fit.overlap[k] += weight;
                fit.overlap[l] += weight;
                for (int c = 0; c < 3; c++) {
                    if (!(vk[c + 1] >= min_level && vl[c + 1] >= min_level)) continue;
                    const double r = std::log(static_cast<double>(vk[c + 1]) / vl[c + 1]);
                    laplace[c][k * n + k] += weight;
                    laplace[c][l * n + l] += weight;
                    laplace[c][k * n + l] -= weight;
                    laplace[c][l * n + k] -= weight;
                    rhs[c][k] -= weight * r;
                    rhs[c][l] += weight * r;
                }
            }
        }
    }

    for (int c = 0; c < 3; c++) {
        // The log gains are fixed up to a common constant; adding the mean
        // diagonal times the all-ones matrix fixes their sum at 0, and a
        // faint pull to 0 keeps a map that overlaps no other at gain 1.
        double diag = 0;
        for (size_t k = 0; k < n; k++) diag += laplace[c][k * n + k];
        diag = diag > 0 ? diag / n : 1;
        std::vector<double> a = laplace[c];
        for (size_t k = 0; k < n; k++) {
            for (size_t l = 0; l < n; l++) a[k * n + l] += diag / n;
            a[k * n + k] += 1e-9 * diag;
        }
        std::vector<double> x(n, 0.0);  // every gain 1, should the system be singular
        solve_linear(std::move(a), rhs[c], x);
        double mean = 0;
        for (double v : x) mean += v;
        mean /= n;
        for (size_t k = 0; k < n; k++) fit.gains[k][c] = std::exp(x[k] - mean);
    }
    return fit;
}
