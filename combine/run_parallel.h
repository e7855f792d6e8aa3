// Splitting the rows of a plane among threads, with the same result for any number.
//
// Each thread takes one contiguous band of rows.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

// Calls work(first_row, end_row) for bands covering 0...rows-1, on up to
// `threads` threads (the calling thread takes the first band).
template <typename Work>
void run_parallel_rows(int rows, int threads, const Work& work)
{
    const int bands = std::max(1, std::min(threads, rows / 16));
    if (bands == 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(bands - 1);
    for (int b = 1; b < bands; b++) {
        const int first = static_cast<int>(static_cast<long long>(rows) * b / bands);
        const int end = static_cast<int>(static_cast<long long>(rows) * (b + 1) / bands);
        pool.emplace_back([&work, first, end] { work(first, end); });
    }
    work(0, static_cast<int>(static_cast<long long>(rows) / bands));
    for (auto& t : pool) t.join();
}
