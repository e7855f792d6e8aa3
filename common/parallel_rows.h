// Sharing the rows of a raster among threads.
//
// The rows are cut into bands of a height the caller chooses, never by the
// number of threads: work whose result depends on where a band begins (a
// deflate stream of its own, the sample a projection keeps from the pixel
// before) comes out the same on a machine of any size. Threads take the next
// free band whenever they finish one, so rows of unequal cost (a map whose
// disk covers only some of them) still keep every thread busy.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// The threads to use for a count a user asked for: 0 (or less) means one a core.
inline int thread_count(int requested)
{
    if (requested > 0) return requested;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

// Rows a band holds unless the work needs others: enough that handing out a
// band costs nothing beside it, few enough that the threads end together.
inline constexpr int default_band_rows = 16;

// The number of bands of `band_rows` rows (the last one shorter) that cover `rows` rows.
inline int band_count(int rows, int band_rows)
{
    if (rows <= 0 || band_rows <= 0) return 0;
    return static_cast<int>((static_cast<long long>(rows) + band_rows - 1) / band_rows);
}

// Calls work(first, end) once for each band [first, end) = [k * band_rows,
// min((k + 1) * band_rows, rows)), k = 0 ... band_count - 1, on up to
// `threads` threads, the calling thread among them; bands run in any order
// and at the same time. A thread the system won't start is done without:
// the threads that run (the calling one at least) take its bands, so every
// band is always done. An exception thrown by work stops the handing out of
// bands and is thrown again here once every thread has returned (the first
// one caught, when several throw).
template <class Work>
void parallel_rows(int rows, int band_rows, int threads, const Work& work)
{
    const int bands = band_count(rows, band_rows);
    if (bands == 0) return;
    if (threads > bands) threads = bands;

    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex error_lock;
    std::exception_ptr error;
    auto take_bands = [&]() noexcept {
        while (!failed.load(std::memory_order_relaxed)) {
            const int k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= bands) return;
            const int first = static_cast<int>(static_cast<long long>(k) * band_rows);
            const int end = rows - first < band_rows ? rows : first + band_rows;
            try {
                work(first, end);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(error_lock);
                if (!error) error = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
        }
    };

    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++) {
        try {
            pool.emplace_back(take_bands);
        } catch (...) {
            break;  // no thread (or no memory for one): the others share its bands
        }
    }
    take_bands();
    for (std::thread& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}
