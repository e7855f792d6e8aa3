// The sample the classic sampler keeps from one map pixel to the next, when
// the rows of a map are filled on threads, in any order.
//
// The sampler leaves its buffer as it was when a position falls outside the
// image, so such a pixel takes the colour of the last sample taken before it,
// in row order, over the whole map. A row filled on its own doesn't know that
// colour when it begins: it begins with any, and notes how far into the row
// it stored pixels before its own first sample and which sample it left at
// its end. The rows are then finished in order from the top, as soon as all
// rows above one are filled: each starts with the last sample of the nearest
// row above that took one (the first with the sample held before the map),
// and the pixels it stored before its own first sample are stored again from
// that sample. The map comes out byte for byte as filled in one pass, and a
// finished row can be handed on (written out) while later rows are filled.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

struct row_kept {
    int borrowed_end = 0;                // pixels of columns [0, borrowed_end) used the sample
                                         // held before the row (0: none did)
    bool sampled = false;                // the row took a sample of its own
    unsigned char last[3] = {0, 0, 0};   // the sample held at the row's end, when it took one
    unsigned char start[3] = {0, 0, 0};  // the sample held before the row, once known
};

// What one pixel does to its row's record: `sampled` when the sampler reached
// the pixel's position in column j.
inline void note_pixel(row_kept& r, int j, bool sampled)
{
    if (sampled)
        r.sampled = true;
    else if (!r.sampled)
        r.borrowed_end = j + 1;
}

// Called with each run [first, end) of finished rows, in order from the top.
using finished_rows = std::function<void(int first, int end)>;

// The rows of a map as they are filled, finished in order. Filling threads
// report the rows [first_filled, end_filled) they filled with rows_filled;
// the one that finds the next rows filled and no one finishing takes them on
// (the others go back to filling), calling finish(i, r) for each row (r.start
// then set) and `handed` (when given) for each run of them.
struct row_frontier {
    std::vector<row_kept> rows;
    std::vector<unsigned char> filled;
    std::mutex lock;
    int next = 0;
    bool finishing = false;
    unsigned char held[3];  // the sample held after the rows finished so far

    row_frontier(int count, const unsigned char start[3])
        : rows(static_cast<size_t>(count)), filled(static_cast<size_t>(count), 0)
    {
        for (int k = 0; k < 3; k++) held[k] = start[k];
    }
};

template <class Finish>
void rows_filled(row_frontier& f, int first_filled, int end_filled, const Finish& finish,
                 const finished_rows& handed)
{
    {
        const std::lock_guard<std::mutex> hold(f.lock);
        for (int i = first_filled; i < end_filled; i++) f.filled[static_cast<size_t>(i)] = 1;
        if (f.finishing) return;
        f.finishing = true;
    }
    const int total = static_cast<int>(f.rows.size());
    for (;;) {
        int first, end;
        {
            const std::lock_guard<std::mutex> hold(f.lock);
            first = end = f.next;
            while (end < total && f.filled[static_cast<size_t>(end)]) end++;
            if (end == first) {
                f.finishing = false;
                return;
            }
        }
        for (int i = first; i < end; i++) {
            row_kept& r = f.rows[static_cast<size_t>(i)];
            for (int k = 0; k < 3; k++) r.start[k] = f.held[k];
            finish(i, r);
            if (r.sampled)
                for (int k = 0; k < 3; k++) f.held[k] = r.last[k];
        }
        if (handed) handed(first, end);
        const std::lock_guard<std::mutex> hold(f.lock);
        f.next = end;
    }
}
