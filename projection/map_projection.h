// The three map layouts by name, as command lines and sidecar files spell them.
#pragma once

#include <optional>
#include <string_view>

enum class map_projection { equatorial, north, south };

inline const char* projection_name(map_projection p)
{
    switch (p) {
        case map_projection::north:
            return "north";
        case map_projection::south:
            return "south";
        default:
            return "equatorial";
    }
}

// The layout a name spells; nullopt for any other text.
inline std::optional<map_projection> projection_from_name(std::string_view name)
{
    if (name == "equatorial") return map_projection::equatorial;
    if (name == "north") return map_projection::north;
    if (name == "south") return map_projection::south;
    return std::nullopt;
}
