// What a mosaic run reports: coverage and gains, as text and as JSON.
//
// The JSON object is the --json line and the sidecar's content.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "balance.h"
#include "blend.h"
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

// The JSON object (one line, no newline) with everything the sidecar keeps.
std::string mosaic_json(const std::vector<map_input>& maps, const mosaic_settings& s,
                        const mosaic_result& r, const char* version);
