// Rows in parallel bands for the test scenes: each band its own thread, the results
// independent of how the rows were split.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace spheroid
{

constexpr int max_threads = 8;

// The threads for `rows` rows: `asked` (0: the machine's cores), at most max_threads, at
// least 1, and no more than a thread per 4 rows.
inline int thread_count(int asked, int rows)
{
    int n = asked > 0 ? asked : static_cast<int>(std::thread::hardware_concurrency());
    n = std::clamp(n, 1, max_threads);
    return std::min(n, std::max(1, rows / 4));
}

// Calls work(first_row, end_row) on n bands of [0, rows), in n threads (inline for n <= 1).
template <class Work>
void in_bands(int rows, int n, Work work)
{
    if (n <= 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(n);
    for (int b = 0; b < n; ++b) {
        const int first = static_cast<int>(static_cast<long long>(rows) * b / n);
        const int end = static_cast<int>(static_cast<long long>(rows) * (b + 1) / n);
        pool.emplace_back([=] { work(first, end); });
    }
    for (std::thread& t : pool) t.join();
}

}  // namespace spheroid
