// The time of a frame: --time, else FITS DATE-OBS (plus half the exposure),
// else the YYYY-MM-DD-HHMM_T pattern at the start of the file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resolve_observation.h"
#include "time_scales.h"
#include "utc_time.h"

// The frame's time in the ephemeris' scales, from `time_text` (--time, wins
// when not empty) or the frame's clock, with `source` saying where it came
// from ("--time", "DATE-OBS", "file name"). True with `time` empty when
// nothing tells the time; false with the one-line message when a time is
// there but unreadable or outside the ephemeris' years. The leap-second
// warning (ephemeris_messages.h) goes into `warnings` when given, otherwise
// to the standard error stream (once in a run).
bool frame_time(const std::string& time_text, const frame_clock& clock,
                std::optional<ephem::time_scales>& time, std::string& source, std::string& message,
                std::vector<std::string>* warnings = nullptr);

// "2026-12-24-0312_4..." gives "2026-12-24T03:12:24" (T tenths of a
// minute); nullopt when the file name does not start with the pattern.
std::optional<std::string> time_text_from_file_name(std::string_view path);

// t moved on by `seconds` (a day with a leap second counts it); nullopt when
// the result leaves the calendar ERFA converts.
std::optional<ephem::utc_time> add_seconds(const ephem::utc_time& t, double seconds);

// YYYY-MM-DDTHH:MM:SS.ssssss, as parse_utc_time reads it back.
std::string utc_time_text(const ephem::utc_time& t);
