// The sample the classic sampler keeps from one map pixel to the next, when
// the rows of a map are filled on threads, in any order.
//
// The sampler leaves its buffer as it was when a position falls outside the
// image, so such a pixel takes the colour of the last sample taken before it,
// in row order, over the whole map. A row filled on its own doesn't know that
// colour when it begins: it begins with any, and notes how far into the row
// it stored pixels before its own first sample and which sample it left at
// its end. Once every row is done, the samples are carried down the rows in
// order (each row starts with the last sample of the nearest row above that
// took one, the first with the sample held before the map), and the pixels a
// row stored before its first sample are stored again from the sample it
// starts with. The map comes out byte for byte as filled in one pass.
#pragma once

#include <vector>

struct row_kept {
    int borrowed_end = 0;                // pixels of columns [0, borrowed_end) used the sample
                                         // held before the row (0: none did)
    bool sampled = false;                // the row took a sample of its own
    unsigned char last[3] = {0, 0, 0};   // the sample held at the row's end, when it took one
    unsigned char start[3] = {0, 0, 0};  // set by carry_kept_samples: the sample held before it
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

// Sets the sample each row starts with, from `held`, the sample held before
// the first row; leaves in `held` the sample held after the last one.
inline void carry_kept_samples(std::vector<row_kept>& rows, unsigned char held[3])
{
    for (row_kept& r : rows) {
        for (int k = 0; k < 3; k++) r.start[k] = held[k];
        if (r.sampled)
            for (int k = 0; k < 3; k++) held[k] = r.last[k];
    }
}
