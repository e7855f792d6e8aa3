// Files of the globe's tests: maps written from samples in linear units (the
// renderer's textures), with or without a sidecar; the PNG pictures are read
// back with read_png_picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map_metadata.h"
#include "png_picture.h"

// A map raster: 3 values a pixel on 0...1, and where it holds data.
struct test_map {
    int width = 0, height = 0;
    std::vector<double> rgb;
    std::vector<uint8_t> data;  // empty: data everywhere
};

// Writes the map as a 16-bit (or 8-bit) RGBA PNG, alpha 0 where it holds no
// data; with a record, its sidecar PATH.json too. False when a write fails.
bool write_test_map(const std::string& path, const test_map& m, int depth = 16,
                    const map_metadata* record = nullptr);
