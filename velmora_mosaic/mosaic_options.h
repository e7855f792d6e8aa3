// The command line of velmora_mosaic: its option table, its reader and its
// usage text.
#pragma once

#include <string>
#include <vector>

#include "long_options.h"
#include "mosaic_report.h"

struct mosaic_command_line {
    mosaic_settings settings;
    std::vector<std::string> maps;  // MAP[:CM:B0] as given
};

// The options, their values going to s; the mode goes to `mode` as its
// place in "mean|best".
std::vector<cli_option> mosaic_option_table(mosaic_settings& s, int& mode);

enum class mosaic_parse { run, help, refused };

// Reads argv into cl; on `refused`, `error` holds the one line.
mosaic_parse parse_mosaic_command_line(int argc, char** argv, mosaic_command_line& cl,
                                       std::string& error);

std::string mosaic_usage_text();
