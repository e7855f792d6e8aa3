// What one observation of a planet fixes: when it was made, from where the
// planet was seen (CM, B0), how its axis lies on the frame (pa), and where
// the Sun stood. Plain values; observation/resolve_observation.h works them
// out from the ephemeris and the command line.
#pragma once

#include <optional>
#include <string>

// The sub-solar point: planetocentric latitude DS and west longitude, degrees.
struct sun_point {
    double lat = 0, lon = 0;
};

struct observation {
    std::string planet;       // lower-case key ("jupiter"); empty: none given
    std::string system;       // longitude system ("I", "II", "III"); empty: the planet's only one
    std::string time_utc;     // empty when no ephemeris was computed
    std::string time_source;  // "--time", "DATE-OBS", "file name"
    double cm = 0, b0 = 0;    // degrees: central meridian (west longitude) and B0 = -DE
    std::optional<double> p;  // position angle of the pole on the sky, degrees
    double north = 0;         // celestial north on the frame, counterclockwise from up
    double pa = 0;            // the pole on the frame, counterclockwise from up, -180...180
    std::optional<sun_point> sun;
};
