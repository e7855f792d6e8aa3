// The decoder of each image format this reader takes, one a file.
#pragma once

#include "decoded.h"

// Each opens `path` itself, tells `notice` the size once its header is good
// and fills `out` with the samples as the file holds them.
decode_result decode_ppm(const char* path, decoded_image& out, const size_notice& notice);
decode_result decode_png(const char* path, decoded_image& out, const size_notice& notice);
decode_result decode_tiff(const char* path, decoded_image& out, const size_notice& notice);
decode_result decode_fits(const char* path, decoded_image& out, const size_notice& notice);
decode_result decode_jpeg(const char* path, decoded_image& out, const size_notice& notice);
