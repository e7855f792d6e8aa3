#include "command_line.h"

#include <vector>

namespace ephem
{

std::optional<command_line> read_command_line(std::span<const char* const> args)
{
    command_line cl{false, {}, {}};
    std::vector<std::string_view> positional;
    for (const char* arg : args) {
        const std::string_view a(arg);
        if (a == "--json")
            cl.json = true;
        else if (a.starts_with("--"))
            return std::nullopt;
        else
            positional.push_back(a);
    }
    if (positional.size() != 2) return std::nullopt;
    cl.planet = positional[0];
    cl.time = positional[1];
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
    text += "   --json:  Print the values unrounded, as one JSON object\n";
    text += "   PLANET:  mercury, venus, mars, jupiter or saturn (any case)\n";
    text += "   TIME:    UTC as YYYY-MM-DDTHH:MM[:SS[.sss]][Z], 1900...2100\n";
    text += "\n";
    return text;
}

}  // namespace ephem
