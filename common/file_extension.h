// The extension of a file's name, by which the programs choose the format
// of what they write.
#pragma once

#include <string>
#include <string_view>

// The extension after the last dot of the name's last part, lower-cased
// (ASCII letters only), without its dot: "png" of "night/Map.PNG"; empty
// when that part has no dot ("maps.d/out").
inline std::string lower_extension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "";
    std::string e(path.substr(dot + 1));
    for (char& c : e)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return e;
}
