// What a mosaic run reports: coverage and gains, as text and as JSON.
//
// The JSON object is the --json line and the sidecar's content.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "balance.h"
#include "blend.h"
#include "json_text.h"
#include "map_inputs.h"
#include "map_metadata.h"

struct mosaic_settings {
    blend_mode mode = blend_mode::mean;
    weight_rules rules;
    bool balance = false;
    bool photometry = false;  // Minnaert's law fitted to the night, the maps carried to it
    bool json = false;
    std::string outfile;
    std::string sources;  // empty: none
};

struct mosaic_result {
    map_grid grid;
    int depth = 8;
    std::vector<channel_gains> gains;             // per map, command-line order
    std::vector<long long> covered;               // pixels each map weighs in, command-line order
    long long covered_total = 0;                  // pixels with data in the mosaic
    std::optional<photometry_record> photometry;  // the night's law (--photometry)
    long long photometry_places = 0;              // the places it was fitted on
};

// The text lines: one per map, then the whole globe.
std::string mosaic_text(const std::vector<map_input>& maps, const mosaic_settings& s,
                        const mosaic_result& r);

// The mosaic's record, in the two forms that carry the same run id: the one
// inside the mosaic file, which like the mosaic is the same for any order of
// the maps and any name of the output (the maps listed in the order of
// combination, no file names of its own); and the sidecar's, which adds the
// output's and the source plane's names and lists the maps in the order of
// the command line (map k is number k in the source plane).
enum class mosaic_record { in_mosaic, sidecar };
json_members mosaic_members(const std::vector<map_input>& maps, const mosaic_settings& s,
                            const mosaic_result& r, const char* version, mosaic_record form);

// The --json line: the sidecar's members (with the run id), the status and
// the seconds taken.
json_members mosaic_line(const json_members& sidecar, double seconds);
