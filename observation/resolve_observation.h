// The observation of a frame from what the command line and the frame say:
// the time (--time, FITS DATE-OBS + EXPTIME / 2, or the file name), and from
// it by the ephemeris CM in the chosen longitude system, B0, P and the Sun;
// what the user gives overrides it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "observation.h"
#include "planet_constants.h"

// What the command line asks for. Empty strings and absent values: not given.
struct observation_request {
    std::string planet;            // as typed
    std::string time;              // UTC as velmora_ephem takes it
    std::string system;            // "I", "II", "III"
    std::optional<double> cm, b0;  // degrees
    std::optional<double> pa;      // the pole on the frame, overriding north + P
    std::optional<sun_point> sun;  // overriding the ephemeris' sub-solar point
    double north = 0;              // celestial north on the frame, counterclockwise from up
};

// What a frame tells of its own time: its file name and FITS header.
struct frame_clock {
    std::string path;
    std::string date_obs;  // empty: none
    double exptime = -1;   // seconds; negative: none
};

// The planet named, or nullptr for an empty name. Unknown names are refused
// by check_observation_request.
const ephem::planet_constants* requested_planet(const observation_request& r);

// Checks the planet, the longitude system and a --time before any work.
// False with the one-line message (ending in "\n").
bool check_observation_request(const observation_request& r, std::string& message);

// The observation of the frame. False with the one-line message. Warnings
// (leap seconds), one line each without its end, go into `warnings` when
// given, otherwise to the standard error stream (once in a run).
bool resolve_observation(const observation_request& r, const frame_clock& clock, observation& out,
                         std::string& message, std::vector<std::string>* warnings = nullptr);

// An angle in degrees brought into -180...180.
double normalized_angle(double deg);
