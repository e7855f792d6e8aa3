// PNG files whose image data is cut into bands of rows, each deflated on its
// own, as the writer (png_write.h) makes them: the chunk that says so, and
// the reader that inflates the bands at once.
//
// The chunk "vlBN" (ancillary, private, not safe to copy: it describes the
// image data), 4 bytes before the image data: the rows a band holds, most
// significant byte first. It promises that the IDAT chunks follow one
// another, one a band, band k holding the filtered rows [k * R, min((k + 1)
// * R, height)); that the first begins with the zlib header and the last
// ends with the stream's Adler-32; that each band's deflate data refers to
// nothing before it and ends on a byte boundary after a complete block, the
// last band's final one; and that each band's first row is filtered without
// the row above it.
#pragma once

#include <cstdint>

#include "decoded.h"

inline constexpr char png_bands_chunk[5] = "vlBN";

// What came of the attempt: the file decoded (as decode_png decodes it, rows
// to the request's sink when it takes rows in any order), or not taken: a
// file without the chunk, one that breaks a promise or holds a chunk this
// reader doesn't know, damaged or too large. A file not taken is left to
// libpng, which reads it as it reads any (and names what is wrong); `out`
// is then to be laid out anew, the sink begun anew.
struct png_bands_read {
    bool decoded = false;
    bool noticed = false;  // the request's notice was told the size
};

// Reads the file at `path` (of `file_bytes` bytes), inflating its bands on
// up to request.threads threads: the same samples on any number. Memory that
// can't be had throws std::bad_alloc.
png_bands_read decode_png_bands(const char* path, uint64_t file_bytes, decoded_image& out,
                                const decode_request& request);
