// velmora_ephem's command line: [--json] PLANET TIME.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "long_options.h"

namespace ephem
{

struct command_line {
    bool json;
    std::string planet;
    std::string time;
};

// The options, their values going to cl.
std::vector<cli_option> option_table(command_line& cl);

// [--json] PLANET TIME (the arguments after the program name); nullopt calls for the usage text.
std::optional<command_line> read_command_line(std::span<const char* const> args);

std::string usage_text(std::string_view program);

}  // namespace ephem
