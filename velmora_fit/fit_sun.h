// The Sun's side of the disk for velmora_fit from the ephemeris: the planet's geometry at the
// frame's time (--time, the FITS header's mid-exposure or the file name), turned onto the frame
// by north + P (or --pa).
#pragma once

#include <string>

#include "fit_command_line.h"
#include "frame.h"

// Sets o's Sun for --planet; true without it. False with the one line (ending in "\n") when
// the planet, the time or the ephemeris is missing or refused.
bool sun_from_ephemeris(const fit_command_line& cl, const frame& f, fit_options& o,
                        std::string& message);
