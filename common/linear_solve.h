// Small dense linear systems a x = b: the normal equations of the least-squares fits (a few
// unknowns) and the mosaic's balance (one unknown a map). Gaussian elimination with partial
// pivoting, row by row in the order written, so that the same system gives the same bits.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace linear_solve_detail
{

// a: n rows of `stride` values (row-major), b: n values; both are overwritten, x receives n
// values. False, x unset, when a pivot is zero or not finite: the matrix is singular (to
// working precision) or holds a NaN.
inline bool eliminate(double* a, std::size_t stride, double* b, std::size_t n, double* x)
{
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * stride + c]) > std::fabs(a[pivot * stride + c])) pivot = r;
        const double p = a[pivot * stride + c];
        if (!(std::fabs(p) > 0) || !std::isfinite(p)) return false;
        if (pivot != c) {
            for (std::size_t k = 0; k < n; ++k) std::swap(a[c * stride + k], a[pivot * stride + k]);
            std::swap(b[c], b[pivot]);
        }
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r * stride + c] / a[c * stride + c];
            for (std::size_t k = c; k < n; ++k) a[r * stride + k] -= f * a[c * stride + k];
            b[r] -= f * b[c];
        }
    }
    for (std::size_t c = n; c-- > 0;) {
        double s = b[c];
        for (std::size_t k = c + 1; k < n; ++k) s -= a[c * stride + k] * x[k];
        x[c] = s / a[c * stride + c];
    }
    return true;
}

}  // namespace linear_solve_detail

// The first n unknowns of a fixed-size system (n <= N), without allocating. False, x
// unchanged, when the matrix is singular.
template <std::size_t N>
bool solve_linear(std::array<std::array<double, N>, N> a, std::array<double, N> b, std::size_t n,
                  std::array<double, N>& x)
{
    if (n > N) return false;
    double flat[N * N];
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c) flat[r * N + c] = a[r][c];
    std::array<double, N> out = x;
    if (!linear_solve_detail::eliminate(flat, N, b.data(), n, out.data())) return false;
    x = out;
    return true;
}

// An n x n system, a row-major (n * n values), b of n values. False, x unchanged, when the
// matrix is singular or the sizes don't match.
inline bool solve_linear(std::vector<double> a, std::vector<double> b, std::vector<double>& x)
{
    const std::size_t n = b.size();
    if (a.size() != n * n) return false;
    std::vector<double> out(n);
    if (!linear_solve_detail::eliminate(a.data(), n, b.data(), n, out.data())) return false;
    x = std::move(out);
    return true;
}
