#include "command_line.h"

#include <vector>

namespace ephem
{

namespace
{

// Every refusal calls for the usage text.
const option_messages usage_only = {nullptr, nullptr, nullptr, nullptr};

const help_layout layout = {3, 9, ":"};

}  // namespace

std::vector<cli_option> option_table(command_line& cl)
{
    return {{.name = "--json",
             .help = "Print the values unrounded, as one JSON object",
             .target = &cl.json}};
}

std::optional<command_line> read_command_line(std::span<const char* const> args)
{
    command_line cl{false, {}, {}};
    const options_result r = read_options(option_table(cl), usage_only, args);
    if (r.outcome != options_outcome::run || r.arguments.size() != 2) return std::nullopt;
    cl.planet = r.arguments[0];
    cl.time = r.arguments[1];
    return cl;
}

std::string usage_text(std::string_view program)
{
    std::string text;
    text += "\n";
    text += "Velmora_Ephem 1.0   Central meridian, B0 and position angle of a planet\n";
    text += "        from the UTC time of an image, as seen from the Earth's centre\n";
    text += "\n";
    text += "Syntax: " + std::string(program) + " [--json] <PLANET> <TIME>\n\n";
    text += "Command line parameters:\n";
    command_line cl{false, {}, {}};
    text += options_help(option_table(cl), layout);
    append_help_line(text, layout, "PLANET", "mercury, venus, mars, jupiter or saturn (any case)");
    append_help_line(text, layout, "TIME", "UTC as YYYY-MM-DDTHH:MM[:SS[.sss]][Z], 1900...2100");
    text += "\n";
    return text;
}

}  // namespace ephem
