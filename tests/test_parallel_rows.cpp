#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "parallel_rows.h"

namespace
{

using band_set = std::set<std::pair<int, int>>;

// The bands parallel_rows hands out and each row's count of visits.
struct split_record {
    band_set bands;
    std::vector<int> visits;
};

split_record record_split(int rows, int band_rows, int threads)
{
    split_record r;
    r.visits.assign(static_cast<size_t>(std::max(rows, 0)), 0);
    std::mutex lock;
    parallel_rows(rows, band_rows, threads, [&](int first, int end) {
        const std::lock_guard<std::mutex> hold(lock);
        r.bands.insert({first, end});
        for (int y = first; y < end; y++) r.visits[static_cast<size_t>(y)]++;
    });
    return r;
}

}  // namespace

TEST(ParallelRows, CutsTheSameBandsForAnyThreadCountAndVisitsEveryRowOnce)
{
    const struct {
        int rows, band_rows;
    } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 16}, {17, 16}, {1000, 16}, {999, 1}, {5, 7}};
    for (const auto& c : cases) {
        band_set expected;
        for (int first = 0; first < c.rows; first += c.band_rows)
            expected.insert({first, std::min(first + c.band_rows, c.rows)});
        EXPECT_EQ(band_count(c.rows, c.band_rows), static_cast<int>(expected.size()));
        for (int threads : {0, 1, 2, 7, 64}) {
            const split_record r = record_split(c.rows, c.band_rows, threads);
            EXPECT_EQ(r.bands, expected) << c.rows << " rows, " << threads << " threads";
            for (int y = 0; y < c.rows; y++)
                ASSERT_EQ(r.visits[static_cast<size_t>(y)], 1) << "row " << y;
        }
    }
}

TEST(ParallelRows, ThrowsTheWorksExceptionOnTheCallingThread)
{
    for (int threads : {1, 4}) {
        std::atomic<int> calls{0};
        auto work = [&](int first, int) {
            calls++;
            if (first == 48) throw std::runtime_error("band at 48");
        };
        try {
            parallel_rows(1000, 16, threads, work);
            ADD_FAILURE() << "no exception with " << threads << " threads";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "band at 48");
        }
        EXPECT_GE(calls.load(), 1);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
namespace
{

// With no address space left for a thread's stack, in a process of its own:
// exits 0 when every band was done once on the calling thread.
[[noreturn]] void split_without_threads()
{
    std::vector<int> visits(1000, 0);
    std::vector<std::thread::id> by(1000);
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(2);
    std::fclose(statm);
    // A thread stack (8 MiB by default) no longer fits.
    const rlim_t room = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (2 << 20);
    const rlimit limit = {room, room};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    try {
        std::thread probe([] {});
        probe.join();
        _exit(6);  // a thread still starts: the limit shows nothing
    } catch (const std::system_error&) {
    }
    parallel_rows(1000, 16, 8, [&](int first, int end) {
        for (int y = first; y < end; y++) {
            visits[static_cast<size_t>(y)]++;
            by[static_cast<size_t>(y)] = std::this_thread::get_id();
        }
    });
    for (int y = 0; y < 1000; y++)
        if (visits[static_cast<size_t>(y)] != 1 || by[static_cast<size_t>(y)] != by[0]) _exit(4);
    _exit(by[0] == std::this_thread::get_id() ? 0 : 5);
}

}  // namespace

// No thread starts: the calling thread does every band, and the program goes
// on. The child process starts afresh, holding no stacks of earlier threads
// for a new one to reuse. (Under the address sanitizer the limit would stop
// the sanitizer's own allocations.)
TEST(ParallelRows, DoesEveryBandOnTheCallingThreadWhenNoThreadStarts)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(split_without_threads(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
#endif
