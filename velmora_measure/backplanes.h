// A frame's coordinate planes ("backplanes"): for every pixel of the frame,
// as its file stores it, the longitude in the view's system, planetographic
// and planetocentric latitude, emission, incidence and phase angle, in
// degrees, NaN off the disk; one 32-bit float plane each in a FITS file,
// with the geometry in its header.
#pragma once

#include <string>

#include "measurement.h"

// The planes in their order, as PLANE1 ... PLANE6 name them. Under the
// classic stretched sphere both latitude planes hold its latitude
// (LAT_CLASSIC).
constexpr int backplane_count = 6;

// The plane's name for the geometry's latitude model.
const char* backplane_name(const measure_geometry& g, int plane);

// The planes' values at frame pixel (x, y) as the file stores it: those of
// measure_frame_pixel, rounded to single precision; NaN off the disk.
// `phase` is phase_of(g), worked out once.
void backplane_values(const measure_geometry& g, double phase, double x, double y,
                      float out[backplane_count]);

// Writes the planes of the frame `frame_name` to `path` (replaced
// atomically), computed on `threads` threads. `version` goes into the
// header. False with the one-line message.
bool write_backplanes(const std::string& path, const measure_geometry& g,
                      const std::string& frame_name, const std::string& version, int threads,
                      std::string& message);
