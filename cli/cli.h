// The command-line framework the three mapping programs share: a parameter
// table gives the usage text; numbers are read strictly, converted, then
// checked in the program's own order, each check with its own message.
#pragma once

#include "angles.h"

// Messages of the range checks, the same in every program.
constexpr const char* cm_invalid = "Central meridian <CM> is invalid (must be in range 0...360).\n";
constexpr const char* b0_invalid = "Inclination <B0> is invalid (must be in range -90...+90).\n";
constexpr const char* ithr_invalid =
    "Intensity threshold <ITHR> is invalid (must be in range 0...255).\n";
constexpr const char* delta_invalid =
    "Maximum latitude and longitude range <DELTA> is invalid (must be in range 0...90).\n";
constexpr const char* gpp_invalid =
    "Degrees per pixel value <GPP> is invalid (must be positive).\n";
constexpr const char* beta_invalid =
    "Limb darkening coefficient <BETA> is invalid (must be positive).\n";

struct cli_param {
    const char* name;  // as in the usage text, e.g. "CM"
    const char* help;
    bool numeric;   // false for file names and flags
    double factor;  // applied after reading (degrees to radians, or 1)
};

// The parameters the programs have in common, as their usage text shows them.
inline constexpr cli_param imgfile_param = {"IMGFILE", "Name of input image (PPM format)", false,
                                            1};
inline constexpr cli_param mapfile_param = {"MAPFILE", "Name of output map image (PPM format)",
                                            false, 1};
inline constexpr cli_param cm_param = {"CM", "Central meridian (degrees)", true, 1};
inline constexpr cli_param b0_param = {
    "B0", "Inclination of planet's equator against line of sight (degrees)", true, deg_to_rad};
inline constexpr cli_param ithr_param = {
    "ITHR", "Intensity threshold to separate planet from background", true, 1};
inline constexpr cli_param delta_param = {"DELTA", "Angular range on disk to be mapped", true,
                                          deg_to_rad};
inline constexpr cli_param gpp_param = {"GPP", "Scale (degrees per pixel) of the map", true, 1};
inline constexpr cli_param beta_param = {"BETA", "Limb darkening coefficient (approx. 0...2)", true,
                                         1};
// The northern and southern limb points of the phase and polar programs.
inline constexpr cli_param xln_param = {"XLN", "Image X coordinate of northern limb of planet disk",
                                        true, 1};
inline constexpr cli_param yln_param = {"YLN", "Image Y coordinate of northern limb of planet disk",
                                        true, 1};
inline constexpr cli_param xls_param = {"XLS", "Image X coordinate of southern limb of planet disk",
                                        true, 1};
inline constexpr cli_param yls_param = {"YLS", "Image Y coordinate of southern limb of planet disk",
                                        true, 1};

// A check on one parameter, in the order the program runs them. With
// `letters` set it is a text flag: its first character must be one of them.
struct cli_check {
    int param;  // index into the parameter table
    double lo;
    double hi;
    const char* message;
    const char* letters = nullptr;
};

struct cli_program {
    const char* title;    // "Velmora 1.2"
    const char* credit1;  // on the title line
    const char* credit2;  // the indented second line
    int name_width;       // usage names are padded to this many characters
    const cli_param* params;
    int param_count;
    const cli_check* checks;
    int check_count;
};

// Reads a complete, finite decimal number (leading and trailing blanks
// allowed); false for anything else.
bool parse_number(const char* text, double& value);

// Writes the usage text for the program to standard error.
void print_usage(const cli_program& program, const char* argv0);

// Runs the whole command-line stage: argument count and usage text, strict
// numbers, conversion, the checks in order. On failure the message has been
// written to standard error and the result is false. values[i] holds the
// converted parameter i (0 for non-numeric ones).
bool parse_command_line(const cli_program& program, int argc, char** argv, double* values);

// "Position angle: %4.1f degrees" in degrees; a zero angle prints without a
// minus sign whichever way round the limb points were given.
void print_position_angle(double posangle);
