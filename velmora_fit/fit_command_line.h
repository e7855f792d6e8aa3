// The command line of velmora_fit: its option table, its reader and its
// usage text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit_disk.h"
#include "long_options.h"

enum class fit_output { text, json, velmora, velmora_phase };

struct fit_command_line {
    std::optional<double> pa, flattening, ithr;
    std::optional<double> sun_pa, phase;  // degrees: the bright limb's direction, the phase angle
    std::string planet, time;             // the Sun from the ephemeris at the frame's time
    std::optional<double> b0;             // with --planet, instead of the time
    double north = 0;                     // celestial north on the frame, with --planet
    bool json = false;
    int for_program = -1;  // place in "velmora|velmora_phase"; -1: not given
    std::string image;
};

// The options, their values going to cl.
std::vector<cli_option> fit_option_table(fit_command_line& cl);

enum class fit_parse { run, help, refused };

// Reads argv into cl; on `refused`, `error` holds the one line.
fit_parse parse_fit_command_line(int argc, char** argv, fit_command_line& cl, std::string& error);

// What the command line asks of the fit, and the output it asks for (--for
// over --json). The Sun of --sun-pa and --phase is set; that of --planet is
// the ephemeris' (fit_sun.h).
fit_options fit_options_of(const fit_command_line& cl);
fit_output output_of(const fit_command_line& cl);

std::string fit_usage_text();
