// The decoder of each image format this reader takes, one a file.
#pragma once

#include <cstdio>

#include "decoded.h"

// Each tells the request's notice the size once its header is good and
// fills `out` with the samples as the file holds them (or, asked for the
// header only, with the layout alone). The Netpbm decoder reads on from an
// open stream at the file's start, which may be a pipe; the others open
// `path` themselves. PNG and TIFF hand their rows to the request's sink,
// when given, where they can; PNG alone keeps alpha.
decode_result decode_ppm(std::FILE* f, decoded_image& out, const decode_request& request);
decode_result decode_png(const char* path, decoded_image& out, const decode_request& request);
decode_result decode_tiff(const char* path, decoded_image& out, const decode_request& request);
decode_result decode_fits(const char* path, decoded_image& out, const decode_request& request);
decode_result decode_jpeg(const char* path, decoded_image& out, const decode_request& request);
