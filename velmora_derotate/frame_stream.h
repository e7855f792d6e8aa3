// Decoding the frames of a derotation in turn, never more than two at a
// time: the next frame is decoded, its observation worked out and its disk
// fitted while the current one is carried onto the output.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "derotate_options.h"
#include "find_disk.h"
#include "frame.h"
#include "frame_inputs.h"
#include "navigation.h"
#include "observation.h"
#include "photometric_law.h"

// What is fitted to a frame: its disk and its brightness law.
struct frame_fit {
    located_disk disk;
    photometric_law law;
};

// A frame ready to be carried.
struct prepared_frame {
    frame pixels;  // as the sky shows it (mirrored back with --flip)
    observation view;
    frame_fit fit;
    frame_navigation nav;
    std::string error;     // the frame could not be read: the run ends
    std::string unusable;  // its disk or law could not be fitted: --skip-bad leaves it out
};

// The body the derotation stands on: the planet's spheroid (with its
// rings), or with --latitude classic the sphere stretched to the disk.
body_model derotation_body(const derotate_options& opt, const observation& o,
                           const frame_disk& disk);

// The observation of the frame at its own time.
bool frame_observation(const derotate_options& opt, const frame_input& in, observation& out,
                       std::string& message);

// Reads the frame and fits its disk and (--photometry minnaert) its law, or
// takes `known` (fitted in an earlier pass) as it is.
void prepare_frame(const derotate_options& opt, const frame_input& in,
                   const std::optional<frame_fit>& known, prepared_frame& out);

// What `use` calls once it needs the frame's pixels no more (its disk,
// law and navigation stay): the next frame is then decoded into them while
// `use` goes on. Calling it is optional; at the latest it happens when `use`
// returns.
using release_pixels = std::function<void()>;

// Hands the frames to `use` in `order` (places in `inputs`), each prepared
// as prepare_frame does with known[place]. Stops, false, at the first frame
// that can't be read (`error` its line) or when `use` returns false (`error`
// untouched); a frame whose fit failed reaches `use` with `unusable` set.
bool stream_frames(
    const derotate_options& opt, const std::vector<frame_input>& inputs,
    const std::vector<std::optional<frame_fit>>& known, const std::vector<size_t>& order,
    const std::function<bool(size_t place, prepared_frame&, const release_pixels&)>& use,
    std::string& error);
