// The geometry of a frame's map: CM, B0, P and the Sun from the ephemeris at
// the frame's time, overridden by what the command line gives, and the
// position angle of the planet's axis on the frame.
#pragma once

#include <optional>
#include <string>

#include "frame.h"
#include "map_options.h"
#include "planet_constants.h"

struct map_geometry {
    const ephem::planet_constants* planet = nullptr;  // nullptr: none given
    std::string system;       // "I", "II", "III" for Jupiter and Saturn, else empty
    std::string time_utc;     // empty when no ephemeris was computed
    std::string time_source;  // "--time", "DATE-OBS", "file name"
    double cm = 0, b0 = 0;    // degrees, as used
    std::optional<double> p;  // position angle of the pole on the sky, degrees
    double pa = 0;            // the pole on the frame, counterclockwise from up, -180...180
    std::optional<sun_point> sun;
    double polar_ratio = 1;  // apparent polar / equatorial radius of the disk
    bool oblate = false;     // flattened enough that the disk shows its axis
};

// Checks the planet and the longitude system before any work; false with
// the one-line message.
bool check_planet(const map_options& opt, std::string& message);

// Works out the geometry for the frame read from opt.imgfile. False with
// the one-line message; warnings (leap seconds) go to the standard error.
bool resolve_geometry(const map_options& opt, const frame& f, map_geometry& g,
                      std::string& message);

// An angle in degrees brought into -180...180.
double normalized_angle(double deg);
