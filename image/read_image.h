// Reading an input image of any format Velmora takes (PPM, PGM, PNG, TIFF,
// FITS, JPEG), told from the file's content, into a frame or an 8-bit store.
// Every reader holds every format to one size (max_pixels) and to what the
// file can hold; a PPM or PGM may come from a pipe, and is then kept only as
// far as its samples arrive.
#pragma once

#include <string>

#include "decoded.h"
#include "frame.h"
#include "rgb_image.h"

// The whole picture at full precision. On failure: false, and `error` is
// the one line (ending in "\n") that names the file; memory that can't be
// had is "Memory allocation failed.\n".
bool read_frame(const char* path, frame& out, std::string& error, const size_notice& notice = {});

// The classic 8-bit store: integer samples v of 0...M as (v * 255 + M / 2) / M,
// real samples rounded to nearest. PPM and PGM files are read exactly as the
// Netpbm reader always has; one above max_pixels is a store that can't be
// had. `notice` hears the size once the header is good.
bool read_rgb8(const char* path, rgb_image& out, std::string& error,
               const size_notice& notice = {});

// The samples as the file holds them, or with request.header_only its
// layout alone, through the decoder of its format: what the frame, the
// 8-bit store and the map are made of. Failures as read_frame's.
bool decode_image(const char* path, decoded_image& out, const decode_request& request,
                  std::string& error);
