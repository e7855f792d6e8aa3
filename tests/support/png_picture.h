// A PNG read back through libpng with no transformation, its samples as the
// file stores them: what the tests compare a written picture or map with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// ok false when the file can't be opened or libpng refuses it.
png_picture read_png_picture(const std::string& path);
