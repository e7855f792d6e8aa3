// The decoder of each image format this reader takes, one a file.
#pragma once

#include <cstdio>

#include "decoded.h"

// Each tells `notice` the size once its header is good and fills `out` with
// the samples as the file holds them. The Netpbm decoder reads on from an
// open stream at the file's start; the others open `path` themselves.
decode_result decode_ppm(std::FILE* f, decoded_image& out, const size_notice& notice);
// PNG and TIFF hand their rows to `sink`, when given, where they can.
decode_result decode_png(const char* path, decoded_image& out, const size_notice& notice,
                         const row_sink* sink = nullptr);
decode_result decode_tiff(const char* path, decoded_image& out, const size_notice& notice,
                          const row_sink* sink = nullptr);
decode_result decode_fits(const char* path, decoded_image& out, const size_notice& notice);
decode_result decode_jpeg(const char* path, decoded_image& out, const size_notice& notice);
