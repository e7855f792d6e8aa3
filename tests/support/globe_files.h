// Files of the globe's tests: maps written from samples in linear units (the
// renderer's textures), with or without a sidecar, and the PNG pictures
// read back as their samples are stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map_metadata.h"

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

// A PNG as stored: samples interleaved, rows top-down.
struct png_picture {
    bool ok = false;
    int width = 0, height = 0, depth = 0, channels = 0;
    std::vector<uint16_t> samples;
    double at(int x, int y, int c) const
    {
        return samples[(static_cast<size_t>(y) * width + x) * channels + c];
    }
};

png_picture read_png_picture(const std::string& path);
