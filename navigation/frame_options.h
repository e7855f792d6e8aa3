// The command-line options that say how a frame shows the planet, one table
// for every program that reads frames (velmora_map, velmora_measure,
// velmora_derotate; velmora_globe takes the observation's part): the
// observation (--planet, --time, --system, --cm, --b0, --sun, --north,
// --pa), the frame (--flip, --disk, --ithr) and the body (--latitude).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "find_disk.h"
#include "long_options.h"
#include "resolve_observation.h"
#include "spheroid.h"

struct frame_options {
    observation_request request;
    bool flip = false;
    std::optional<frame_disk> disk;  // --disk, the frame as the sky shows it
    bool rp_given = false;
    std::optional<double> ithr;  // 0...255, for the disk fit
    latitude_kind latitude = latitude_kind::graphic;

    // As read, before finish_frame_options turns them into the above.
    std::vector<double> sun_words, disk_words;
    std::string latitude_word;
};

// Which groups of options a program takes.
enum frame_option_groups : unsigned {
    observation_group = 1,  // --planet --time --system --cm --b0 --sun --north --pa
    frame_group = 2,        // --flip --disk --ithr
    latitude_group = 4,     // --latitude
    all_frame_groups = 7,
};

// The table entries, their values going to `o`; the first one opens the
// usage text's "Geometry:" section.
std::vector<cli_option> frame_option_table(frame_options& o, unsigned groups = all_frame_groups);

// Turns the words read into their values; call after read_options.
void finish_frame_options(frame_options& o);

// What the disk fit is asked for a frame named `image`.
disk_request disk_request_of(const frame_options& o, const std::string& image);
