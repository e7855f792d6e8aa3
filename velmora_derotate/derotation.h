// The derotation itself: the reference frame sets the output (its size,
// disk and the pixels no frame fills), every frame is carried onto the
// output disk at the instant and the layers are combined by the mosaic's
// rules (combine/): weight mu^K of the frame's own emission cosine, nothing
// beyond the emission limit, feathering at the edge of each frame's
// coverage, optionally a gain per frame and channel fitted on the overlaps,
// the running weighted mean. With --rgb each frame fills one channel.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "derotate_options.h"
#include "frame_inputs.h"
#include "frame_stream.h"
#include "observation.h"
#include "raster_memory.h"

struct frame_outcome {
    bool used = false;
    std::string skipped;  // why --skip-bad left it out (empty: not skipped)
    observation view;
    std::optional<frame_fit> fit;  // its disk and law, once fitted
    std::array<double, 3> gain = {1, 1, 1};
    double weight = 0;  // the sum of its weights over the output
};

struct derotation_result {
    int width = 0, height = 0;
    int channels = 3;                   // 1 when every frame is grey (and not --rgb)
    size_t reference = 0;               // place in the inputs
    observation view;                   // the output's: the instant
    raster_vector<uint16_t> rgb;        // width * height * 3 samples, 0...65535
    std::vector<frame_outcome> frames;  // one an input, in the inputs' order
    long long open = 0;                 // output pixels of the open, lit disk at the instant
    long long filled = 0;               // output pixels some frame fills
};

// Derotates the frames to the instant. False with the one line naming the
// frame (or the reference) at the first failure; warnings go to the
// standard error stream.
bool derotate(const derotate_options& opt, const std::vector<frame_input>& inputs,
              const derotation_instant& instant, size_t reference, derotation_result& out,
              std::string& message);
