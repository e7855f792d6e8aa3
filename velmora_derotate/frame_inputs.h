// The frames of a derotation before any is decoded: each argument's file
// and time (FRAME@UTC, FITS DATE-OBS + EXPTIME / 2, or the file name), the
// instant the output shows, each frame's distance from it, and the
// reference frame.
#pragma once

#include <string>
#include <vector>

#include "derotate_options.h"
#include "resolve_observation.h"
#include "time_scales.h"

struct frame_input {
    int index = 0;            // 1 for the first frame given
    std::string argument;     // as given
    std::string path;         // the file
    std::string time_text;    // the UTC after '@', empty: none
    frame_clock clock;        // the file's name and its header's DATE-OBS and EXPTIME
    std::string time_utc;     // the frame's time, ISO 8601 to the millisecond
    std::string time_source;  // "FRAME@UTC", "DATE-OBS" or "file name"
    ephem::time_scales time{};
    bool grey = false;   // one channel
    double minutes = 0;  // from the instant (negative: before it)
};

// FRAME@UTC: the file and the time after the last '@', when the whole
// argument is not itself a file and what follows the '@' reads as a time.
// Otherwise the whole argument is the file and `time` is empty.
void split_frame_argument(const std::string& argument, std::string& path, std::string& time);

// Every frame's file (a regular file whose header a reader takes) and time.
// False with the one line naming the frame: a file the reader refuses, a
// frame without a time, an unreadable time.
bool read_frame_inputs(const std::vector<std::string>& arguments, std::vector<frame_input>& out,
                       std::string& message);

struct derotation_instant {
    std::string time_utc;  // ISO 8601, what the observation of the instant takes
    ephem::time_scales time{};
};

// --to, or the middle of the earliest and the latest frame time; sets each
// frame's minutes from it. False with the line naming --to, or the first
// frame farther than --max-span from the instant.
bool choose_instant(const derotate_options& opt, std::vector<frame_input>& frames,
                    derotation_instant& out, std::string& message);

// The reference frame's place in `frames` (0-based): --reference, with
// --rgb the green frame, else the frame nearest the instant (the first of
// equals).
size_t reference_frame(const derotate_options& opt, const std::vector<frame_input>& frames);

// How far a frame is from the instant, in whole microseconds: frames as
// near as the clocks tell apart are equally near, whatever the rounding of
// their times' arithmetic.
long long distance_from_instant(const frame_input& f);

// Minutes from b to a.
double minutes_between(const ephem::time_scales& a, const ephem::time_scales& b);
