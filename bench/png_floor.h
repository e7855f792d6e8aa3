// The floor of a program that reads an image and writes a PNG: decoding its
// input with the program's own reader, and encoding a PNG of the output's
// size and samples with libpng on one thread, flushed to the disk as the
// programs' atomic replacement does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A 16-bit RGBA PNG's samples in host order; false for any other PNG.
bool read_png16(const char* path, int& width, int& height, std::vector<uint16_t>& samples);

// Reads `output` (a 16-bit RGBA PNG the program wrote) untimed, then times
// `decode` (the program's reader on its input: false with its message) and
// the encoding of `output`'s samples, and prints the seconds. 0 on success,
// 1 on failure, its message on the standard error (`program` names the
// refusal of `output`).
int time_png_floor(const char* program, const char* output,
                   const std::function<bool(std::string& error)>& decode);
