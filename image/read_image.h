// Reading an input image of any format Velmora takes (PPM, PGM, PNG, TIFF,
// FITS, JPEG), told from the file's content, into a frame or an 8-bit store.
#pragma once

#include <string>

#include "decoded.h"
#include "frame.h"
#include "rgb_image.h"

// The whole picture at full precision. On failure: false, and `error` is
// the one line (ending in "\n") that names the file.
bool read_frame(const char* path, frame& out, std::string& error, const size_notice& notice = {});

// The classic 8-bit store: integer samples v of 0...M as (v * 255 + M / 2) / M,
// real samples rounded to nearest. PPM and PGM files are read exactly as the
// Netpbm reader always has. `notice` hears the size once the header is good.
bool read_rgb8(const char* path, rgb_image& out, std::string& error,
               const size_notice& notice = {});
