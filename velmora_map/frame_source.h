// The frame's samples, decoded once, as a run of velmora_map wants them: the
// full-precision frame (for the disk fit, the photometry and the maps made
// from it) and the classic 8-bit store (for 8-bit maps without Minnaert's
// law), each made from the decoded samples when it is first wanted.
#pragma once

#include <string>

#include "decoded.h"
#include "frame.h"
#include "rgb_image.h"

struct frame_source {
    decoded_image decoded;  // the file's own samples (and its time), mirrored with --flip
    frame full;             // width 0 until made
    rgb_image store;        // empty until made
};

// Decodes the file, every decoder's failure as read_frame words it. With
// `flip` the samples are mirrored left-right at once, as the sky shows them.
bool read_frame_source(const char* path, bool flip, frame_source& out, std::string& error);

// The full-precision frame, made on the first call (on up to `threads`
// threads), the same as read_frame's: the decoded samples go into it where
// they have its layout, and go where the frame holds the store's values
// exactly (8-bit samples). Throws std::bad_alloc.
const frame& full_frame(frame_source& s, int threads);

// Whether the 8-bit store holds the frame's samples exactly: the file's are
// bytes of 0...255, which the frame holds as v * 257 (frame_samples.h).
bool store_is_frame(const frame_source& s);

// The 8-bit store, made on the first call (on up to `threads` threads):
// taken over from the decoded samples where they are in its layout already,
// else converted from them or from the frame where it holds them. The frame
// is let go (its samples, should they be the decoded ones, go back to make
// the store), and so are the decoded samples. Throws std::bad_alloc.
const rgb_image& store8(frame_source& s, int threads);

// Every sample let go (the time and size stay in `decoded`).
void release_samples(frame_source& s);
